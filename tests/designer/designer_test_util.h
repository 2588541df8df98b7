#pragma once

// A designed launcher form with a few real components, and mouse input as the window system
// delivers it: presses to the widget under the mouse, moves and the release to the pressed one.

#include "designer/custom_designer.h"
#include "skin/form.h"
#include "skin/skin_classes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace kelp::designer::test {

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::KeyboardModifiers mods = {}) {
    Qt::MouseButtons held = button;
    if (type == QEvent::MouseButtonRelease)
        held = Qt::NoButton;
    QMouseEvent event(type, QPointF(local), QPointF(w.mapToGlobal(local)), button, held, mods);
    QApplication::sendEvent(&w, &event);
}

inline void Press(QWidget& w, QPoint at, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = {}) {
    SendMouse(w, QEvent::MouseButtonPress, at, b, mods);
}
inline void Release(QWidget& w, QPoint at, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = {}) {
    SendMouse(w, QEvent::MouseButtonRelease, at, b, mods);
}
// A move while the left button is held, to a point on the screen: what is dragged moves
// under the mouse, so tests steer by screen positions as the mouse does.
inline void DragTo(QWidget& w, QPoint global) {
    const QPoint local = w.mapFromGlobal(global);
    QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(&w, &event);
}
inline void ReleaseAt(QWidget& w, QPoint global) {
    const QPoint local = w.mapFromGlobal(global);
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), Qt::LeftButton,
                      Qt::NoButton, {});
    QApplication::sendEvent(&w, &event);
}
inline void Click(QWidget& w, QPoint at = {2, 2}, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = {}) {
    Press(w, at, b, mods);
    Release(w, at, b, mods);
}

// Components are placed on a 400 by 300 form; the form is shown so geometry is real.
class DesignedForm {
public:
    DesignedForm() {
        form = skin::NewSkinForm();
        form->setObjectName(QStringLiteral("Form1"));
        form->resize(400, 300);
        form->show();
    }
    ~DesignedForm() {
        designer.reset();
        form.reset();
    }

    QWidget& Add(const skin::ClassInfo& cls, QRect bounds, const QString& name = {}) {
        auto made = cls.create(form.get());
        auto* w = qobject_cast<QWidget*>(made.release()); // owned by the form
        w->setObjectName(name.isEmpty() ? QStringLiteral("c%1").arg(++count) : name);
        w->setGeometry(bounds);
        w->show();
        return *w;
    }

    TCustomDesigner& Design() {
        designer = std::make_unique<TCustomDesigner>();
        designer->ShowPopupEditor = false; // a menu's own event loop would wait for a person
        designer->Design(*form);
        return *designer;
    }

    std::unique_ptr<skin::TuForm> form;
    std::unique_ptr<TCustomDesigner> designer;
    int count = 0;
};

} // namespace kelp::designer::test
