#include "skin/prepare_application.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <unistd.h>

// QtGui's hook for the context all others share with. QtGui sets it itself only while the
// application object is made, when Qt::AA_ShareOpenGLContexts is set by then.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace kelp::skin {

void PrepareApplication() {
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

namespace {

// Qt's handler before LateAttribute put its own in, for the one call that swaps them: Qt's
// message handlers are plain functions.
std::atomic<QtMessageHandler> gOuterHandler{nullptr};

void DropLateAttributeWarning(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (const QtMessageHandler outer = gOuterHandler.load())
        outer(type, context, message);
}

// Sets the attribute the browser engine checks for. Qt warns that it comes after the
// application object, but all it would have done then is made the context made here.
void LateAttribute() {
    gOuterHandler.store(qInstallMessageHandler(DropLateAttributeWarning));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(gOuterHandler.load());
}

} // namespace

void PrepareBrowsers() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QOpenGLContext::globalShareContext() || QThread::currentThread() != app->thread())
        return;
    // what QtGui does at start-up with the attribute set, done when a browser first needs it
    LateAttribute();
    auto* context = new QOpenGLContext(app); // owned by the application
    context->setFormat(QSurfaceFormat::defaultFormat());
    // as in QtGui: a context that could not be made still stands for the attempt
    context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

} // namespace kelp::skin
