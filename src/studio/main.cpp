#include "skin/prepare_application.h"
#include "skin/qt_translations.h"
#include "studio/studio_commands.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

const char* const kUsage =
    "usage:\n"
    "  skinstudio [--template LOGIN] [SKIN]   design a skin; LOGIN is the launcher template\n"
    "  skinstudio --render SKIN OUT.png       picture of the skin's window\n"
    "  skinstudio --resave IN OUT             load a skin and save it again\n"
    "  skinstudio --design-shot SKIN OUT.png [--form-size WxH] [NAME...]\n"
    "                                         picture of the designer with NAMEs selected\n"
    "  skinstudio --files-shot SKIN OUT.png   picture of the embedded-files editor\n"
    "  skinstudio --print-template [LOGIN]    the launcher template generation would use\n"
    "  skinstudio --version                   SkinStudio's version\n";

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

// SkinStudio's options. Each mode but the designer's names its first file as the option's value
// and takes the rest as positional arguments, so the documented forms ("--render SKIN OUT.png")
// read as they always did.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
    QCommandLineOption render{QStringLiteral("render"), {}, QStringLiteral("SKIN")};
    QCommandLineOption resave{QStringLiteral("resave"), {}, QStringLiteral("IN")};
    QCommandLineOption designShot{QStringLiteral("design-shot"), {}, QStringLiteral("SKIN")};
    QCommandLineOption formSize{QStringLiteral("form-size"), {}, QStringLiteral("WxH")};
    QCommandLineOption filesShot{QStringLiteral("files-shot"), {}, QStringLiteral("SKIN")};
    QCommandLineOption printTemplate{QStringLiteral("print-template")};
    QCommandLineOption launcherTemplate{QStringLiteral("template"), {}, QStringLiteral("LOGIN")};
    QCommandLineParser parser;

    Options() {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, render, resave, designShot, formSize, filesShot,
                           printTemplate, launcherTemplate});
    }
    bool Parse(const QStringList& arguments) { return parser.parse(arguments); }
    bool IsSet(const QCommandLineOption& option) const { return parser.isSet(option); }
    // How many of the modes that exclude each other were asked for.
    int Modes() const {
        int modes = 0;
        for (const QCommandLineOption* mode :
             {&render, &resave, &designShot, &filesShot, &printTemplate})
            modes += parser.isSet(*mode) ? 1 : 0;
        return modes;
    }
};

int PrintUsage() {
    std::cout << kUsage;
    return 0;
}

int PrintVersion() {
    std::cout << "skinstudio " KELP_VERSION "\n";
    return 0;
}

int UsageError(const QString& why = {}) {
    if (!why.isEmpty())
        std::cerr << "skinstudio: " << why.toStdString() << "\n";
    std::cerr << kUsage;
    return 2;
}

int RunMode(const Options& o) {
    const QStringList rest = o.parser.positionalArguments();
    if (o.Modes() > 1 || (o.Modes() == 1 && o.IsSet(o.launcherTemplate)) ||
        (o.IsSet(o.formSize) && !o.IsSet(o.designShot)))
        return UsageError();
    if (o.IsSet(o.render))
        return rest.size() == 1 ? kelp::studio::RenderSkin(o.parser.value(o.render), rest[0])
                                : UsageError();
    if (o.IsSet(o.resave))
        return rest.size() == 1 ? kelp::studio::ResaveSkin(o.parser.value(o.resave), rest[0])
                                : UsageError();
    if (o.IsSet(o.designShot)) {
        if (rest.isEmpty())
            return UsageError();
        QSize size;
        if (o.IsSet(o.formSize)) {
            const QStringList wh = o.parser.value(o.formSize).split(QLatin1Char('x'));
            size = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
            if (!size.isValid() || size.width() > 16384 || size.height() > 16384) {
                std::cerr << "skinstudio: --form-size wants WxH, such as 720x480\n";
                return 2;
            }
        }
        return kelp::studio::DesignShot(o.parser.value(o.designShot), rest[0], rest.mid(1), size);
    }
    if (o.IsSet(o.filesShot))
        return rest.size() == 1 ? kelp::studio::FilesShot(o.parser.value(o.filesShot), rest[0])
                                : UsageError();
    if (o.IsSet(o.printTemplate))
        return rest.size() <= 1 ? kelp::studio::PrintTemplate(rest.value(0)) : UsageError();
    if (rest.size() > 1)
        return UsageError();
    return kelp::studio::RunStudio(rest.value(0), o.parser.value(o.launcherTemplate));
}

QStringList RawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    // the usage and the version need no application object, and making one is what Qt warns
    // about; Qt's own options (-platform) fail this first reading and wait for the second
    {
        Options early;
        if (early.Parse(RawArguments(argc, argv))) {
            if (early.IsSet(early.help))
                return PrintUsage();
            if (early.IsSet(early.version))
                return PrintVersion();
        }
    }
    kelp::skin::PrepareApplication();
    const RuntimeFolder runtime;
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("SkinStudio"));
    QApplication::setApplicationVersion(QStringLiteral(KELP_VERSION));
    kelp::skin::InstallQtTranslations(app);
    // Qt's own options, such as -platform, are gone from the application's arguments
    Options options;
    if (!options.Parse(QApplication::arguments()))
        return UsageError(options.parser.errorText());
    if (options.IsSet(options.help))
        return PrintUsage();
    if (options.IsSet(options.version))
        return PrintVersion();
    return RunMode(options);
}
