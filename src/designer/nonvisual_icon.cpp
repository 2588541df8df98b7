/*
 * Shows a non-visual component on the form as a fixed size icon with a separate caption widget
 * below it. The position lives in a property of the component, packed into one integer: the icon
 * reads it when constructed and writes it back on each move event. Icon and caption are both
 * children of the form, so the icon moves and deletes its caption itself. The manager owns the
 * icons through guarded pointers, since the form may delete them first.
 */
#include "designer/nonvisual_icon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace kelp::designer {
namespace {

constexpr int kIconSize = 28;
constexpr const char* kDesignInfo = "kelpDesignInfo";

} // namespace

// A component without the property gives 0, which places its icon at (0, 0).
int DesignInfo(const QObject& component) {
    return component.property(kDesignInfo).toInt();
}

// Masking keeps the sign bits of a negative left out of the top half: (-5, 10) becomes 0x000AFFFB.
// Each coordinate keeps 16 bits, so only -32768 to 32767 survives the round trip.
void SetDesignInfo(QObject& component, QPoint at) {
    const auto word = (static_cast<std::uint32_t>(at.y() & 0xFFFF) << 16) |
                      static_cast<std::uint32_t>(at.x() & 0xFFFF);
    component.setProperty(kDesignInfo, static_cast<int>(word));
}

TNonVisibleComponentDesgn::TNonVisibleComponentDesgn(QObject& component, QWidget& form)
    : QWidget(&form)
    , FContainComponent(&component)
    , FComponentName(new TNonVisibleComponentName(form)) {
    const auto word = static_cast<std::uint32_t>(DesignInfo(component));
    // The signed 16-bit cast restores negative positions: 0xFFFB reads back as -5.
    const auto left = static_cast<std::int16_t>(word & 0xFFFF);
    const auto top = static_cast<std::int16_t>(word >> 16);
    // the size is fixed whatever the bounds asked for
    setFixedSize(kIconSize, kIconSize);
    move(left, top);
    UpdateCaption();
    show();
    FComponentName->show();
}

TNonVisibleComponentDesgn::~TNonVisibleComponentDesgn() {
    // The caption is a child of the form, not of the icon, so it would otherwise stay behind. The
    // pointer is null if the form has already deleted it.
    delete FComponentName.data();
}

// To be called after the component is renamed. The caption's width follows the name, so it is
// placed again afterwards.
void TNonVisibleComponentDesgn::UpdateCaption() {
    if (FComponentName && FContainComponent)
        FComponentName->SetName(FContainComponent->objectName());
    PlaceCaption();
}

void TNonVisibleComponentDesgn::PlaceCaption() {
    if (!FComponentName)
        return;
    // Negative when the caption is wider than the icon: at 61 pixels against 28 the offset is
    // -16.5, rounded to -17, so the caption starts 17 pixels to the left.
    const int offset = static_cast<int>(std::lround((width() - FComponentName->width()) / 2.0));
    FComponentName->move(x() + offset, y() + height());
    FComponentName->raise();
    // Raised after the caption, so the icon ends up above it where the two overlap.
    raise();
}

void TNonVisibleComponentDesgn::moveEvent(QMoveEvent*) {
    // Moving the icon is thus enough to update the stored position of the component.
    if (FContainComponent)
        SetDesignInfo(*FContainComponent, pos());
    PlaceCaption();
}

void TNonVisibleComponentDesgn::resizeEvent(QResizeEvent*) {
    PlaceCaption();
}

void TNonVisibleComponentDesgn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    painter.fillRect(rect(), p.color(QPalette::Button));
    painter.setPen(p.color(QPalette::Light));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(p.color(QPalette::Dark));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    // the class's glyph: its first letter after the "T", drawn in the middle
    if (FContainComponent) {
        QString name = QString::fromLatin1(FContainComponent->metaObject()->className());
        // Drops any namespace: "kelp::TImageList" becomes "TImageList" and shows "I". A name of
        // one letter is shown whole.
        name = name.section(QLatin1String("::"), -1);
        const QString letter = name.size() > 1 ? name.mid(1, 1) : name;
        painter.setPen(p.color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, letter);
    }
}

TNonVisibleComponentName::TNonVisibleComponentName(QWidget& form)
    : QWidget(&form) {}

void TNonVisibleComponentName::SetName(const QString& name) {
    FName = name;
    const QFontMetrics metrics(font());
    // An empty name still gets a width of one pixel. Only the size changes here; centring under
    // the icon is left to PlaceCaption.
    resize(std::max(1, metrics.horizontalAdvance(name)), metrics.height());
    update();
}

void TNonVisibleComponentName::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, FName);
}

// The reference stays valid until the icon is freed here or the form is destroyed.
TNonVisibleComponentDesgn& TNVCHandleManager::Create(QObject& component, QWidget& form) {
    auto* icon = new TNonVisibleComponentDesgn(component, form);
    icons_.emplace_back(icon); // owned here; the form only frees it with itself
    return *icon;
}

TNonVisibleComponentDesgn* TNVCHandleManager::IconOf(const QObject* component) const {
    for (const auto& icon : icons_)
        if (icon && icon->ContainComponent() == component)
            return icon;
    return nullptr;
}

// Entries whose icon the form has already deleted are removed along the way, whichever component
// is asked for.
void TNVCHandleManager::Free(const QObject* component) {
    std::erase_if(icons_, [component](const QPointer<TNonVisibleComponentDesgn>& icon) {
        if (icon && icon->ContainComponent() != component)
            return false;
        delete icon.data();
        return true;
    });
}

void TNVCHandleManager::FreeAll() {
    for (const auto& icon : icons_)
        delete icon.data();
    icons_.clear();
}

// Icons that the form has deleted are left out, so the result holds no null pointers.
std::vector<TNonVisibleComponentDesgn*> TNVCHandleManager::Icons() const {
    std::vector<TNonVisibleComponentDesgn*> out;
    for (const auto& icon : icons_)
        if (icon)
            out.push_back(icon);
    return out;
}

} // namespace kelp::designer
