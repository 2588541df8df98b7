#pragma once

// What a generated launcher can carry and place: checked while the operator edits, so that
// "kelp generate" and the launcher's extraction never meet an entry they would cut or refuse.

#include <QString>

#include <vector>

namespace kelp::skin {
class TEmbeddedFiles;
}

namespace kelp::studio {

struct EmbeddedFileEntry {
    QString fileName;
    QString path;
    bool zlib = false;
    bool replace = false;

    bool operator==(const EmbeddedFileEntry&) const = default;
};
using EmbeddedFileList = std::vector<EmbeddedFileEntry>;

EmbeddedFileList ReadEmbeddedFiles(const skin::TEmbeddedFiles& files);
void WriteEmbeddedFiles(skin::TEmbeddedFiles& files, const EmbeddedFileList& entries);

// The resource and archive types the launcher's players need; compared ignoring case.
bool AllowedEmbeddedExtension(const QString& fileName);

// Each answers an empty text when the value is fine, else the operator's message.
// A path must stay below the client folder: no absolute path, drive letter, "..", colon or
// control character, and it must fit the entry's 200-character field in the ANSI code page.
QString CheckEmbeddedPath(const QString& path);
// The name part of a file (the launcher stores no folder) must fit the same field; an empty
// name is a row still waiting for its file.
QString CheckEmbeddedFileName(const QString& fileName);

} // namespace kelp::studio
