/*
 * Shows a small dialog for resolution and window mode, and separately lists the display's modes.
 * LoadConfig copies the settings into the controls and StoreConfig copies them back; accepting the
 * dialog stores nothing by itself, so the caller has to call StoreConfig. Hidden check boxes carry
 * the vertical sync and 3D values through unchanged.
 */
#include "launcher/core/setting_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace kelp::launcher {

TFrmSetting::TFrmSetting(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , chkWindow(QStringLiteral("窗口模式"))
    , chkVBlank(QStringLiteral("垂直同步"))
    , chk3D(QStringLiteral("3D硬件加速"))
    , LabHomePath(QStringLiteral("重新设置Quill目录")) {
    setWindowTitle(QStringLiteral("游戏设置"));
    // the dialog offers only these two, whatever the display could do
    cbbScreenSize.addItems({QStringLiteral("800x600"), QStringLiteral("1024x768")});
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(&cbbScreenSize);
    top->addWidget(&chkWindow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Installing the layouts makes the dialog the parent of the member controls too. Members are
    // destroyed before the QWidget base deletes its children, so Qt does not delete them a second
    // time.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // kept for what they store, never shown: they always lay beyond the dialog's edge
    for (QWidget* hidden : std::initializer_list<QWidget*>{&chkVBlank, &chk3D, &LabHomePath}) {
        hidden->setParent(this);
        hidden->hide();
    }
    resize(261, 112);
}

void TFrmSetting::LoadConfig(const GameSettings& settings) {
    chkWindow.setChecked(!settings.fullScreen);
    chkVBlank.setChecked(settings.verticalSync);
    chk3D.setChecked(settings.acceleration3D);
    int index = cbbScreenSize.findText(QString::fromStdString(settings.Resolution()));
    // A size the box does not offer falls back: 1280x720 selects 1024x768, and StoreConfig then
    // writes that back in its place.
    if (index < 0)
        index = cbbScreenSize.findText(QStringLiteral("1024x768"));
    cbbScreenSize.setCurrentIndex(index < 0 ? 0 : index);
}

// Overwrites only the fields shown here; the rest of settings stays as passed in.
void TFrmSetting::StoreConfig(GameSettings& settings) const {
    settings.fullScreen = !chkWindow.isChecked();
    settings.verticalSync = chkVBlank.isChecked();
    settings.acceleration3D = chk3D.isChecked();
    ParseResolution(cbbScreenSize.currentText().toStdString(), settings.width, settings.height);
}

std::vector<std::string> ListScreenModes() {
    std::vector<std::pair<int, int>> modes;
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        QProcess xrandr;
        xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--query")});
        // Blocks for up to three seconds. A missing xrandr, a timeout or a failing exit code
        // leaves modes empty, which leads to the common modes below.
        if (xrandr.waitForFinished(3000) && xrandr.exitCode() == 0) {
            // Takes indented mode lines only: "   1920x1080     60.00" gives 1920 and 1080. Output
            // lines that begin with a connector name are skipped, as is "1920x1080i", where no
            // blank follows the height.
            static const QRegularExpression mode(QStringLiteral("^\\s+(\\d+)x(\\d+)\\s"),
                                                 QRegularExpression::MultilineOption);
            auto it = mode.globalMatch(QString::fromLocal8Bit(xrandr.readAllStandardOutput()));
            while (it.hasNext()) {
                const auto m = it.next();
                modes.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
            }
        }
    }
    // Width and height must both fit: a 1366x768 screen gets 800x600, 1024x768, 1280x720 and
    // 1366x768. Without a primary screen 1024x768 is assumed.
    if (modes.empty()) {
        const QSize screen = QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->size()
                                 : QSize(1024, 768);
        const std::pair<int, int> common[] = {{800, 600},  {1024, 768},  {1152, 864},  {1280, 720},
                                              {1280, 800}, {1280, 1024}, {1366, 768},  {1440, 900},
                                              {1600, 900}, {1680, 1050}, {1920, 1080}, {1920, 1200},
                                              {2560, 1440}};
        for (const auto& [w, h] : common)
            if (w <= screen.width() && h <= screen.height())
                modes.emplace_back(w, h);
    }
    return SortModes(std::move(modes));
}

} // namespace kelp::launcher
