#pragma once

// The game settings dialog: resolution and window mode for the game client.

#include "launcher/util/game_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>

#include <string>
#include <vector>

namespace kelp::launcher {

class TFrmSetting : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetting(QWidget* parent = nullptr);

    void LoadConfig(const GameSettings& settings);
    void StoreConfig(GameSettings& settings) const;

    QComboBox cbbScreenSize;
    QCheckBox chkWindow;
    QCheckBox chkVBlank;
    QCheckBox chk3D;
    QLabel LabHomePath;
};

// The display's modes as "WxH": from XRandR when it answers, else the common modes that fit
// the screen.
std::vector<std::string> ListScreenModes();

} // namespace kelp::launcher
