#include "skin/prepare_application.h"
#include "studio/studio_commands.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

const char* const kUsage =
    "usage:\n"
    "  skinstudio [--template LOGIN] [SKIN]   design a skin; LOGIN is the launcher template\n"
    "  skinstudio --render SKIN OUT.png       picture of the skin's window\n"
    "  skinstudio --resave IN OUT             load a skin and save it again\n"
    "  skinstudio --design-shot SKIN OUT.png [--form-size WxH] [NAME...]\n"
    "                                         picture of the designer with NAMEs selected\n"
    "  skinstudio --files-shot SKIN OUT.png   picture of the embedded-files editor\n"
    "  skinstudio --print-template [LOGIN]    the launcher template generation would use\n";

// Without XDG_RUNTIME_DIR (a plain shell, a CI job) Qt warns on standard error and falls back
// to a folder shared by every run in /tmp. A private folder of this run's own, removed at its
// end, keeps a command-line run quiet and leaves nothing behind.
class RuntimeFolder {
public:
    RuntimeFolder() {
        if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
            return;
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "skinstudio-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data()))
            return;
        folder_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    }
    ~RuntimeFolder() {
        std::error_code ec;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ec);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::filesystem::path folder_;
};

bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

int PrintUsage() {
    std::cout << kUsage;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // the usage needs no application object, and making one is what Qt warns about
    if (argc == 2 && IsHelp(argv[1]))
        return PrintUsage();
    kelp::skin::PrepareApplication();
    const RuntimeFolder runtime;
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("SkinStudio"));
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--render"))
        return kelp::studio::RenderSkin(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("--resave"))
        return kelp::studio::ResaveSkin(args[1], args[2]);
    if (args.size() >= 3 && args[0] == QLatin1String("--design-shot")) {
        QStringList names = args.mid(3);
        QSize size;
        if (names.size() >= 2 && names[0] == QLatin1String("--form-size")) {
            const QStringList wh = names[1].split(QLatin1Char('x'));
            size = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
            if (!size.isValid() || size.width() > 16384 || size.height() > 16384) {
                std::cerr << "skinstudio: --form-size wants WxH, such as 720x480\n";
                return 2;
            }
            names = names.mid(2);
        }
        return kelp::studio::DesignShot(args[1], args[2], names, size);
    }
    if (!args.isEmpty() && args.size() <= 2 && args[0] == QLatin1String("--print-template"))
        return kelp::studio::PrintTemplate(args.value(1));
    if (args.size() == 3 && args[0] == QLatin1String("--files-shot"))
        return kelp::studio::FilesShot(args[1], args[2]);
    // Qt's own options, such as -platform, are gone from args
    if (args.size() == 1 && IsHelp(args[0].toStdString()))
        return PrintUsage();
    QStringList rest = args;
    QString launcherTemplate;
    if (rest.size() >= 2 && rest[0] == QLatin1String("--template")) {
        launcherTemplate = rest[1];
        rest = rest.mid(2);
    }
    if (rest.size() <= 1 && (rest.isEmpty() || !rest[0].startsWith(QLatin1Char('-'))))
        return kelp::studio::RunStudio(rest.value(0), launcherTemplate);
    std::cerr << kUsage;
    return 2;
}
