// The baseline of the launcher's start time: a Qt program that shows one empty window and
// ends once it is on screen.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::cout << "window shown" << std::endl;
        QApplication::quit();
    });
    return QApplication::exec();
}
