// The empty window with one line of the skin's text on it, fontconfig set up beside the
// application object as the launcher does: no more than any window showing text must do. The
// start benchmark reports it beside the empty window, as the share of the launcher's start that
// comes with drawing text at all.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <fontconfig/fontconfig.h>
#include <iostream>
#include <thread>

int main(int argc, char** argv) {
    std::jthread fontconfig([] { FcInit(); });
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 400);
    QLabel title(QStringLiteral("Kelp 传奇登录器"), &window);
    fontconfig.join();
    title.adjustSize(); // measured as any laid-out text is
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::cout << "window shown" << std::endl;
        QApplication::quit();
    });
    return QApplication::exec();
}
