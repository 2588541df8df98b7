#pragma once

#include "skin/embedded_files.h"
#include "studio/embedded_file_rules.h"

#include <QPointer>
#include <QUndoCommand>

namespace kelp::studio {

// The embedded files an editing session saved, as one undoable step; already applied when
// pushed.
class EmbeddedFilesCommand : public QUndoCommand {
public:
    EmbeddedFilesCommand(skin::TEmbeddedFiles& files, EmbeddedFileList before,
                         EmbeddedFileList after);
    void undo() override;
    void redo() override;

private:
    QPointer<skin::TEmbeddedFiles> files_;
    EmbeddedFileList before_, after_;
    bool applied_ = true;
};

} // namespace kelp::studio
