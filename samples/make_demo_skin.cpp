// Writes the demo skin; run at build time.

#include "demo_skin.h"
#include "base/format_error.h"
#include "skin/prepare_application.h"
#include "skin/skin_file.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <iostream>

// Exit codes tell a build step what happened: 2 for a wrong argument count, 1 for an exception
// reported on stderr, 0 once the skin is saved.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: make_demo_skin OUT.skin [SCALE]\n";
        return 2;
    }
    kelp::skin::PrepareApplication();
    QApplication app(argc, argv);
    try {
        // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all end up as scale 1.
        const int scale = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
        auto form = kelp::samples::BuildDemoSkin(scale);
        // one embedded file, so that launchers made from the sample carry something
        const QString skinFile = QString::fromLocal8Bit(argv[1]);
        // The guide is written beside the output skin, whatever the current directory, and stays
        // there after the run.
        const QString guide = QFileInfo(skinFile).absolutePath() + QStringLiteral("/新手指南.txt");
        QFile text(guide);
        if (!text.open(QIODevice::WriteOnly) ||
            text.write(QStringLiteral("欢迎来到我们的服务器！\n按“开始游戏”进入。\n").toUtf8()) < 0)
            throw std::runtime_error("cannot write " + guide.toStdString());
        // Closing flushes what QFile still buffers, so the guide is complete on disk before the
        // item names it and the skin is saved.
        text.close();
        kelp::skin::TEmbeddedFileItem* item = form->EmbeddedFiles().Add();
        item->Path = QStringLiteral("Help");
        item->FileName = guide;
        item->ZLib = true;
        kelp::skin::SaveSkinToFile(*form, QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::cerr << "make_demo_skin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
