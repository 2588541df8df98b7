#pragma once

#include <string>
#include <vector>

namespace kelp::cli {

// "kelp album ...": a file as album pictures, so that operators can publish it on a picture
// album for the launcher's album update items, and back.
void RunAlbum(const std::vector<std::string>& args);

extern const char* const kAlbumUsage;

} // namespace kelp::cli
