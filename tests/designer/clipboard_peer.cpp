// One side of a copy between two designer processes on one display. "copy" designs a form of
// two components, puts them on the clipboard and serves it until it is ended; "paste" designs
// an empty form, pastes what the clipboard holds and prints each pasted component.

#include "designer/custom_designer.h"
#include "skin/form.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/prepare_application.h"
#include "skin/skin_classes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <iostream>

using namespace kelp;

namespace {

int Copy() {
    auto form = skin::NewSkinForm();
    form->resize(300, 200);
    auto* button = static_cast<skin::TuURLButton*>(
        skin::classes::TuURLButton().create(form.get()).release()); // owned by the form
    button->setObjectName("Site");
    button->URL = "http://example.com/";
    button->setGeometry(10, 20, 80, 24);
    auto* label = static_cast<skin::TuLable*>(
        skin::classes::TuLable().create(form.get()).release()); // owned by the form
    label->setObjectName("Hello");
    label->setText(QStringLiteral("你好"));
    form->show();
    designer::TCustomDesigner designer;
    designer.Design(*form);
    designer.Select({button, label});
    designer.Copy();
    std::cout << "copied" << std::endl;
    return QApplication::exec(); // the clipboard's owner answers the other side until killed
}

int Paste() {
    auto form = skin::NewSkinForm();
    form->show();
    designer::TCustomDesigner designer;
    designer.Design(*form);
    QElapsedTimer waited;
    waited.start();
    while (!designer.CanPasteElements() && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    designer.Paste();
    for (QObject* pasted : designer.SelectedComponents()) {
        std::cout << pasted->objectName().toStdString() << " "
                  << skin::AsComponent(pasted)->Class().name;
        if (auto* button = qobject_cast<skin::TuURLButton*>(pasted))
            std::cout << " " << button->URL;
        if (auto* label = qobject_cast<skin::TuLable*>(pasted))
            std::cout << " " << label->text().toStdString();
        std::cout << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "copy") != 0 && std::strcmp(argv[1], "paste") != 0)) {
        std::cerr << "usage: clipboard_peer copy|paste\n";
        return 2;
    }
    skin::PrepareApplication();
    QApplication app(argc, argv);
    return std::strcmp(argv[1], "copy") == 0 ? Copy() : Paste();
}
