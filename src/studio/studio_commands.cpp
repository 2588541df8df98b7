/*
 * Carries out the program's modes and turns their outcome into an exit code. The batch modes load
 * a skin into a form or a designer window, then save a picture or a skin, while RunStudio stays in
 * the event loop and returns its code. Exceptions from loading end here as a line on standard
 * error and code 1. All modes create widgets, so the QApplication must exist before they are
 * called.
 */
#include "studio/studio_commands.h"

#include "skin/form.h"
#include "skin/skin_file.h"
#include "studio/design_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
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

int DesignShot(const QString& skinFile, const QString& pngFile, const QStringList& names,
               QSize formSize) {
    try {
        DesignWindow window;
        window.Open(skinFile);
        if (formSize.isValid())
            window.ResizeForm(formSize);
        std::vector<QObject*> chosen;
        const std::vector<QObject*> children = skin::SkinChildren(window.Form());
        for (const QString& name : names)
            if (QObject* component = window.Designer().GetComponent(name))
                chosen.push_back(component);
        // The first two children stand in only when no names were given. Names that match nothing
        // are dropped above without a message, so a list of unknown names leaves the selection
        // empty.
        for (std::size_t i = 0; names.isEmpty() && i < children.size() && i < 2; ++i)
            chosen.push_back(children[i]);
        window.show();
        window.Designer().Select(chosen);
        Settle(300);
        return SavePicture(window, pngFile);
    } catch (const std::exception& e) {
        std::cerr << "skinstudio: " << skinFile.toStdString() << ": " << e.what() << "\n";
        return 1;
    }
}

int RunStudio(const QString& skinFile) {
    DesignWindow window;
    if (!skinFile.isEmpty()) {
        try {
            window.Open(skinFile);
        } catch (const std::exception& e) {
            // A skin that cannot be opened ends the run before the window is shown or the event
            // loop starts.
            std::cerr << "skinstudio: " << skinFile.toStdString() << ": " << e.what() << "\n";
            return 1;
        }
    }
    window.show();
    return QApplication::exec();
}

} // namespace kelp::studio
