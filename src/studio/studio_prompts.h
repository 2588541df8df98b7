#pragma once

#include "studio/embedded_files_editor.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kelp::studio {

// Skins are saved as ".skin"; the dialogs also show ".skn" files, the name earlier versions
// saved under.
QString SkinFileFilter();
QString SkinFileSuffix();

// Every question SkinStudio's main window puts to the operator, so that a scripted run can
// answer them. Interactive() asks with the usual dialogs.
struct StudioPrompts {
    // A skin to open; empty when cancelled.
    std::function<QString(QWidget* parent)> openSkin;
    // A file to write; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& filter,
                          const QString& suffix)>
        saveFile;
    // Yes, No or Cancel: save the changed skin before it is closed?
    std::function<QMessageBox::StandardButton(QWidget* parent)> askSave;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> inform;
    // Embed the files the text lists, which a player would receive? No unless told so.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirmSources;
    // The release launcher's server-list addresses, one per line; nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent)> listAddresses;
    std::function<std::optional<EmbeddedFilesChange>(skin::TEmbeddedFiles& files, QWidget* parent)>
        editEmbeddedFiles;

    static StudioPrompts Interactive();
};

} // namespace kelp::studio
