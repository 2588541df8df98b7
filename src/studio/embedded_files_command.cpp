/*
 * Swaps the whole embedded-file list between two snapshots for undo and redo, and does nothing
 * once the collection is gone.
 */
#include "studio/embedded_files_command.h"

#include <utility>

namespace kelp::studio {

EmbeddedFilesCommand::EmbeddedFilesCommand(skin::TEmbeddedFiles& files, EmbeddedFileList before,
                                           EmbeddedFileList after)
    : files_(&files)
    , before_(std::move(before))
    , after_(std::move(after)) {
    setText(QStringLiteral("附加资源文件"));
}

void EmbeddedFilesCommand::undo() {
    if (files_)
        WriteEmbeddedFiles(*files_, before_);
}

void EmbeddedFilesCommand::redo() {
    // QUndoStack::push() calls redo() at once; that first call only clears the flag, since the
    // list is already written.
    if (std::exchange(applied_, false) || !files_)
        return;
    WriteEmbeddedFiles(*files_, after_);
}

} // namespace kelp::studio
