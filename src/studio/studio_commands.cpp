#include "studio/studio_commands.h"

#include "skin/form.h"
#include "skin/skin_file.h"
#include "studio/embedded_files_editor.h"
#include "studio/launcher_generation.h"
#include "studio/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>

namespace kelp::studio {
namespace {

// Skipped entries are only reported; they do not change the exit code.
void ReportSkipped(const skin::LoadReport& report) {
    for (const std::string& line : report.skipped)
        std::cerr << "skinstudio: skipped " << line << "\n";
}

// Lets timers, animations and the first paint run for a moment.
void Settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        // processEvents returns early once nothing is pending, so without the sleep below this
        // loop would keep a processor busy for the whole wait.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

int SavePicture(QWidget& widget, const QString& pngFile) {
    // The format is fixed to PNG whatever extension pngFile has.
    if (widget.grab().save(pngFile, "PNG"))
        return 0;
    std::cerr << "skinstudio: cannot write " << pngFile.toStdString() << "\n";
    return 1;
}

} // namespace

int RenderSkin(const QString& skinFile, const QString& pngFile) {
    try {
        skin::TuForm form;
        ReportSkipped(skin::LoadSkinFromFile(form, skinFile));
        // A hidden widget gets no paint events, so the form has to be shown before Settle can
        // deliver them.
        form.show();
        Settle(300);
        return SavePicture(form, pngFile);
    } catch (const std::exception& e) {
        std::cerr << "skinstudio: " << skinFile.toStdString() << ": " << e.what() << "\n";
        return 1;
    }
}

int ResaveSkin(const QString& inFile, const QString& outFile) {
    try {
        skin::TuForm form;
        ReportSkipped(skin::LoadSkinFromFile(form, inFile));
        skin::SaveSkinToFile(form, outFile);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "skinstudio: " << e.what() << "\n";
        return 1;
    }
}

namespace {

// A window with the skin opened and nothing asked of anyone: the pictures need no operator.
StudioPrompts Unattended() {
    StudioPrompts prompts = StudioPrompts::Interactive();
    prompts.inform = [](QWidget*, const QString& title, const QString& text) {
        std::cerr << "skinstudio: " << title.toStdString() << ": " << text.toStdString() << "\n";
    };
    return prompts;
}

} // namespace

int DesignShot(const QString& skinFile, const QString& pngFile, const QStringList& names,
               QSize formSize) {
    // a picture leaves the operator's recent skins as they were
    const QTemporaryDir scratch;
    TFRMSkinStudio window(QString(), Unattended(),
                          scratch.filePath(QStringLiteral("SkinStudio.ini")));
    window.Open(skinFile);
    if (!window.SkinForm()) {
        std::cerr << "skinstudio: cannot open " << skinFile.toStdString() << "\n";
        return 1;
    }
    if (formSize.isValid())
        window.ResizeForm(formSize);
    std::vector<QObject*> chosen;
    const std::vector<QObject*> children = skin::SkinChildren(*window.SkinForm());
    for (const QString& name : names)
        if (QObject* component = window.FormDesigner().GetComponent(name))
            chosen.push_back(component);
    for (std::size_t i = 0; names.isEmpty() && i < children.size() && i < 2; ++i)
        chosen.push_back(children[i]);
    window.show();
    window.FormDesigner().Select(chosen);
    Settle(300);
    return SavePicture(window, pngFile);
}

int PrintTemplate(const QString& given) {
    const QString found = FindLoginTemplate(given);
    if (found.isEmpty()) {
        std::cerr << "skinstudio: no launcher template found\n";
        return 1;
    }
    std::cout << found.toStdString() << "\n";
    return 0;
}

int FilesShot(const QString& skinFile, const QString& pngFile) {
    skin::TuForm form;
    try {
        ReportSkipped(skin::LoadSkinFromFile(form, skinFile));
    } catch (const std::exception& e) {
        std::cerr << "skinstudio: " << skinFile.toStdString() << ": " << e.what() << "\n";
        return 1;
    }
    TLoginEmbFilesEditor editor(form.EmbeddedFiles());
    editor.show();
    Settle(300);
    return SavePicture(editor, pngFile);
}

int RunStudio(const QString& skinFile, const QString& templateFile) {
    TFRMSkinStudio window(templateFile);
    if (!skinFile.isEmpty()) {
        if (!QFileInfo(skinFile).isFile()) {
            std::cerr << "skinstudio: no such skin: " << skinFile.toStdString() << "\n";
            return 1;
        }
        window.Open(skinFile);
    }
    window.show();
    return QApplication::exec();
}

} // namespace kelp::studio
