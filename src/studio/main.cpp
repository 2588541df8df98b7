#include "skin/prepare_application.h"
#include "studio/studio_commands.h"

#include <QApplication>

#include <iostream>

namespace {

const char* const kUsage = "usage:\n"
                           "  skinstudio --render SKIN OUT.png   picture of the skin's window\n"
                           "  skinstudio --resave IN OUT         load a skin and save it again\n";

} // namespace

int main(int argc, char** argv) {
    kelp::skin::PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("SkinStudio"));
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--render"))
        return kelp::studio::RenderSkin(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("--resave"))
        return kelp::studio::ResaveSkin(args[1], args[2]);
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::cout << kUsage;
        return 0;
    }
    std::cerr << "skinstudio: the designer window is not built yet\n" << kUsage;
    return 2;
}
