// Writes the demo skin; run at build time.

#include "demo_skin.h"
#include "format/format_error.h"
#include "skin/skin_app.h"
#include "skin/skin_file.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_skin OUT.skin\n";
        return 2;
    }
    kelp::skin::PrepareApplication();
    QApplication app(argc, argv);
    try {
        auto form = kelp::samples::BuildDemoSkin();
        kelp::skin::SaveSkinToFile(*form, QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::cerr << "make_demo_skin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
