#pragma once

namespace kelp::launcher {

// The kind of a status message, shown in its colour on the skin's information labels.
enum class TMessageType { mtNormal, mtError, mtWaringin };

} // namespace kelp::launcher
