#pragma once

// The operator's word on embedded files a traded skin may have slipped in: files outside the
// skin file's folder or of kinds the editor would not let him pick reach every player.

#include "format/launcher/source_review.h"

#include <QString>

#include <vector>

namespace kelp::skin {
class TEmbeddedFiles;
}

namespace kelp::studio {

std::vector<EmbeddedSource> SourcesOf(const skin::TEmbeddedFiles& files);

// The folder that counts as the skin's own: that of the file it was opened from or saved to;
// none for a skin never saved.
std::optional<std::filesystem::path> SkinFolder(const QString& skinFile);

// The question for the sources that need consent, each with its size and why; empty when none
// does. Every source is counted in its last line.
QString ConsentQuestion(const std::vector<ReviewedSource>& reviewed);

// What opening a skin tells of sources outside its folder; empty when there are none.
QString OutsideNotice(const std::vector<ReviewedSource>& reviewed);

} // namespace kelp::studio
