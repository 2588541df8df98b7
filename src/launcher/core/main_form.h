#pragma once

// The launcher window: the skin's root, hosting every skin component. It lies in front of the
// splash window on the same rectangle and lets presses on its own surface through to it.

#include "base/bytes.h"
#include "skin/form.h"
#include "skin/prepared_skin.h"

#include <cstdint>

namespace kelp::launcher {

class TSplashForm_Login_FjordTern;

// The Tag of a skin image hidden in the launcher window because the splash window behind draws
// it, soft edges and all, where windows may be translucent.
inline constexpr std::int64_t kDrawnBySplash = 9999;

class TMainForm : public skin::TuForm {
    Q_OBJECT
public:
    explicit TMainForm(TSplashForm_Login_FjordTern* splash);

    bool SkinLoaded = false;

    // Applies the skin from the payload; errors keep what was built and are returned.
    std::string LoadFromSkinData(ByteView skinDocument);
    // The same for a skin read and decoded beforehand, off the GUI thread.
    std::string LoadFromSkinData(skin::PreparedSkin skin);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PrepareComponents(bool translucent);
    void UpdateShape();

    TSplashForm_Login_FjordTern* splash_;
};

} // namespace kelp::launcher
