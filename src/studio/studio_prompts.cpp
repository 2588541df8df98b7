#include "studio/studio_prompts.h"

#include "studio/list_addresses_editor.h"

#include <QFileDialog>

namespace kelp::studio {

QString SkinFileFilter() {
    return QStringLiteral("登陆器皮肤文件 (*.skin *.skn);;所有文件 (*)");
}

QString SkinFileSuffix() {
    return QStringLiteral("skin");
}

StudioPrompts StudioPrompts::Interactive() {
    StudioPrompts prompts;
    prompts.openSkin = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("打开皮肤"), QString(),
                                            SkinFileFilter());
    };
    prompts.saveFile = [](QWidget* parent, const QString& caption, const QString& filter,
                          const QString& suffix) {
        QFileDialog dialog(parent, caption, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.askSave = [](QWidget* parent) {
        return QMessageBox::question(
            parent, QStringLiteral("登陆器皮肤编辑"), QStringLiteral("皮肤已经修改，是否保存？"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    };
    prompts.inform = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    prompts.confirmSources = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.listAddresses = [](QWidget* parent) { return TfrmLoginSrvList::Execute(parent); };
    prompts.editEmbeddedFiles = [](skin::TEmbeddedFiles& files, QWidget* parent) {
        return TLoginEmbFilesEditor::Execute(files, parent);
    };
    return prompts;
}

} // namespace kelp::studio
