#include "studio/studio_commands.h"

#include "skin/form.h"
#include "skin/skin_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>

#include <iostream>

namespace kelp::studio {
namespace {

void ReportSkipped(const skin::LoadReport& report) {
    for (const std::string& line : report.skipped)
        std::cerr << "skinstudio: skipped " << line << "\n";
}

// Lets timers, animations and the first paint run for a moment.
void Settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace

int RenderSkin(const QString& skinFile, const QString& pngFile) {
    try {
        skin::TuForm form;
        ReportSkipped(skin::LoadSkinFromFile(form, skinFile));
        form.show();
        Settle(300);
        if (!form.grab().save(pngFile, "PNG")) {
            std::cerr << "skinstudio: cannot write " << pngFile.toStdString() << "\n";
            return 1;
        }
        return 0;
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

} // namespace kelp::studio
