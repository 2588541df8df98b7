// The browser engine is a module loaded on first use. Each test case runs in a process of its
// own under ctest; the missing-module cases run in a child process, so that whatever this
// process has loaded already cannot hide them.

#include "scoped_env.h"
#include "skin/web_browser.h"
#include "skin/web_view_module.h"
#include "skin_test_util.h"

#include <QImage>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace kelp::skin {
namespace {

using test::ScopedEnv;

namespace fs = std::filesystem;

constexpr int kEngineStart = 60000; // the engine's first start on a busy machine

bool Red(const QImage& image, QPoint at) {
    return image.pixelColor(at) == QColor(255, 0, 0);
}

TEST(WebBrowser, ShowsTheLastRequestOnceTheEngineIsUpAndFillsTheComponent) {
    QWidget window;
    window.resize(400, 300);
    TuWebBrowser browser(&window);
    browser.setGeometry(20, 10, 320, 200);
    window.show();
    QSignalSpy loads(&browser, &TuWebBrowser::LoadFinished);
    // the GL driver the engine needs is loaded for the first page, not with the application
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);

    browser.Navigate(QUrl(QStringLiteral("data:text/html,<title>superseded</title>")));
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
    browser.SetHtml(QStringLiteral("<title>kelp news</title>"
                                   "<body style='margin:0;background:#ff0000'></body>"));
    // the engine loads off the GUI thread: the calls return at once, the blank page stays
    EXPECT_EQ(browser.View(), nullptr);
    EXPECT_TRUE(browser.findChildren<QWidget*>().isEmpty());

    ASSERT_TRUE(test::WaitUntil([&] { return loads.count() > 0; }, kEngineStart));
    ASSERT_NE(browser.View(), nullptr);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_TRUE(loads.first().first().toBool());
    EXPECT_EQ(browser.Title(), QStringLiteral("kelp news"));
    const QList<QWidget*> views = browser.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views.first()->geometry(), browser.rect());
    // the page is drawn, corner to corner (the first frame comes a little after the load)
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            const QImage shot = browser.grab().toImage();
            return Red(shot, {1, 1}) && Red(shot, {318, 198});
        },
        10000));

    // once up, requests go straight to the engine, and the view follows the component's size
    browser.Navigate(QUrl(QStringLiteral("data:text/html,<title>second</title>")));
    ASSERT_TRUE(test::WaitUntil([&] { return loads.count() == 2; }, 20000));
    EXPECT_EQ(browser.Title(), QStringLiteral("second"));
    browser.resize(200, 120);
    EXPECT_EQ(views.first()->geometry(), QRect(0, 0, 200, 120));
}

TEST(WebBrowser, AfterPreloadingAViewIsMadeAtOnce) {
    WebViewModule::Preload();
    QObject context;
    bool answered = false;
    CreateWebViewFunction create = nullptr;
    WebViewModule::Request(context, [&](CreateWebViewFunction f) {
        answered = true;
        create = f;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return answered; }, kEngineStart));
    ASSERT_NE(create, nullptr);

    // loaded: the view comes with the first request, on this thread
    TuWebBrowser browser;
    browser.resize(100, 80);
    QSignalSpy loads(&browser, &TuWebBrowser::LoadFinished);
    browser.Navigate(QUrl(QStringLiteral("data:text/html,<title>at once</title>")));
    ASSERT_NE(browser.View(), nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return loads.count() == 1; }, 20000));
    EXPECT_EQ(browser.Title(), QStringLiteral("at once"));
}

TEST(WebBrowser, ABrowserGoneBeforeTheEngineIsUpIsLeftAlone) {
    QObject context;
    bool answered = false;
    {
        TuWebBrowser browser;
        browser.Navigate(QUrl(QStringLiteral("data:text/html,gone")));
        WebViewModule::Request(context, [&](CreateWebViewFunction) { answered = true; });
    }
    ASSERT_TRUE(test::WaitUntil([&] { return answered; }, kEngineStart));
    QApplication::processEvents(); // anything still queued for the gone browser would crash here
}

// Runs in a child process: a fresh process that has not loaded the module yet.
void StayBlankWithout(const char* module) {
    ::setenv("KELP_WEBVIEW_MODULE", module, 1);
    std::ostringstream log;
    std::streambuf* const stderrBuffer = std::cerr.rdbuf(log.rdbuf());
    QWidget window;
    window.resize(300, 200);
    TuWebBrowser first(&window);
    first.setGeometry(0, 0, 150, 100);
    TuWebBrowser second(&window);
    second.setGeometry(150, 0, 150, 100);
    window.show();
    first.Navigate(QUrl(QStringLiteral("data:text/html,news")));
    second.SetHtml(QStringLiteral("<p>news</p>"));
    QObject context;
    bool answered = false;
    CreateWebViewFunction create = nullptr;
    WebViewModule::Request(context, [&](CreateWebViewFunction f) {
        answered = true;
        create = f;
    });
    test::WaitUntil([&] { return answered; });
    QApplication::processEvents();
    first.Navigate(QUrl(QStringLiteral("data:text/html,again"))); // asks nothing more
    QApplication::processEvents();
    std::cerr.rdbuf(stderrBuffer);

    std::string problems;
    if (!answered || create)
        problems += "the loader said it had a module; ";
    for (TuWebBrowser* browser : {&first, &second})
        if (browser->View() || !browser->findChildren<QWidget*>().isEmpty())
            problems += "a browser has a view; ";
    const QImage shot = first.grab().toImage();
    if (shot.pixelColor(75, 50) != QColor(Qt::white))
        problems += "the blank page is not white; ";
    const std::string text = log.str();
    const auto first_report = text.find("could not be loaded");
    if (first_report == std::string::npos || text.find(module) == std::string::npos)
        problems += "no report naming the module: \"" + text + "\"; ";
    else if (text.find("could not be loaded", first_report + 1) != std::string::npos)
        problems += "reported more than once: \"" + text + "\"; ";
    std::cerr << problems << std::endl;
    std::exit(problems.empty() ? 0 : 1);
}

TEST(WebBrowserMissingModule, BlankPageStaysAndTheLoaderSaysWhyOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string notALibrary =
        folder.filePath(QStringLiteral("libkelp_webview.so")).toStdString();
    { std::ofstream(notALibrary) << "not a library\n"; }
    // the real module, where anyone could have put it
    const fs::path open = fs::path(folder.path().toStdString()) / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    fs::copy_file(fs::path(KELP_TEST_WEBVIEW_DIR) / "libkelp_webview.so",
                  open / "libkelp_webview.so");
    const std::string planted = (open / "libkelp_webview.so").string();
    for (const std::string& module :
         {std::string("/nonexistent/libkelp_webview.so"), notALibrary, planted})
        EXPECT_EXIT(StayBlankWithout(module.c_str()), testing::ExitedWithCode(0), "") << module;
}

// Never a folder of the build that made the program: a launcher carries that path to players.
TEST(WebViewModule, LooksWhereItIsToldThenBesideTheProgram) {
    const fs::path file = "libkelp_webview.so";
    const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / file;
    {
        ScopedEnv exact("KELP_WEBVIEW_MODULE", nullptr);
        ScopedEnv folder("KELP_MODULE_DIR", nullptr);
        EXPECT_EQ(WebViewModule::Candidates(), std::vector<fs::path>{beside});
    }
    {
        ScopedEnv exact("KELP_WEBVIEW_MODULE", "");
        ScopedEnv folder("KELP_MODULE_DIR", "/opt/kelp");
        EXPECT_EQ(WebViewModule::Candidates(), (std::vector<fs::path>{"/opt/kelp" / file, beside}));
    }
    {
        ScopedEnv exact("KELP_WEBVIEW_MODULE", "/srv/engine.so");
        ScopedEnv folder("KELP_MODULE_DIR", "/opt/kelp");
        EXPECT_EQ(WebViewModule::Candidates(), std::vector<fs::path>{"/srv/engine.so"});
    }
}

} // namespace
} // namespace kelp::skin
