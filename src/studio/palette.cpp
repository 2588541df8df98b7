#include "studio/palette.h"

#include "skin/skin_classes.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>
#include <string>

namespace kelp::studio {
namespace {

namespace c = skin::classes;

constexpr int kIcon = 32;

// the outlines' colour on a light list; on a dark one the list's own text colour
const QColor kInk(0x33, 0x3b, 0x45);
const QColor kAccent(0x2f, 0x7d, 0xd1);
const QColor kGo(0x2e, 0x9e, 0x4f);
const QColor kStop(0xd0, 0x3a, 0x2f);

void Button(QPainter& p, const QColor& fill, const QColor& ink) {
    p.setPen(QPen(ink, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(3, 7, 26, 18), 4, 4);
}

void Glyph(QPainter& p, const QString& text, const QColor& colour, int pixelSize, bool bold) {
    QFont font = p.font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, kIcon, kIcon), Qt::AlignCenter, text);
}

void Bar(QPainter& p, int y, int fill, const QColor& colour, const QColor& ink) {
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, y + 0.5, 25, 7));
    p.fillRect(QRectF(5, y + 2, fill, 4), colour);
}

void Key(QPainter& p, const QColor& ink) {
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10, 16), 4.5, 4.5);
    p.drawLine(QPointF(14.5, 16), QPointF(27, 16));
    p.drawLine(QPointF(23, 16), QPointF(23, 21));
    p.drawLine(QPointF(27, 16), QPointF(27, 20));
}

using Painter = std::function<void(QPainter&, const QColor& ink)>;

const std::map<std::string, Painter, std::less<>>& Painters() {
    static const std::map<std::string, Painter, std::less<>> painters = {
        {"TuLable",
         [](QPainter& p, const QColor& ink) { Glyph(p, QStringLiteral("A"), ink, 24, true); }},
        {"TuImage",
         [](QPainter& p, const QColor& ink) {
             p.setPen(QPen(ink, 1.5));
             p.setBrush(QColor(0xd8, 0xec, 0xfb));
             p.drawRect(QRectF(3, 5, 26, 22));
             QPainterPath hill;
             hill.moveTo(4, 26);
             hill.lineTo(12, 15);
             hill.lineTo(18, 21);
             hill.lineTo(22, 17);
             hill.lineTo(28, 26);
             p.setBrush(kGo);
             p.drawPath(hill);
             p.setBrush(QColor(0xf2, 0xb7, 0x05));
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(22, 11), 3, 3);
         }},
        {"TuStartBtton",
         [](QPainter& p, const QColor& ink) {
             Button(p, kGo, ink);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawPolygon(QPolygonF({QPointF(13, 11), QPointF(21, 16), QPointF(13, 21)}));
         }},
        {"TuMinimizeButton",
         [](QPainter& p, const QColor& ink) {
             Button(p, QColor(0xe8, 0xec, 0xf0), ink);
             p.setPen(QPen(kInk, 2.5));
             p.drawLine(QPointF(11, 20), QPointF(21, 20));
         }},
        {"TuCloseButton",
         [](QPainter& p, const QColor& ink) {
             Button(p, kStop, ink);
             p.setPen(QPen(Qt::white, 2.5));
             p.drawLine(QPointF(12, 12), QPointF(20, 20));
             p.drawLine(QPointF(20, 12), QPointF(12, 20));
         }},
        {"TuURLButton",
         [](QPainter& p, const QColor&) {
             p.setPen(QPen(kAccent, 2));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(16, 16), 11, 11);
             p.drawEllipse(QPointF(16, 16), 5, 11);
             p.drawLine(QPointF(5, 16), QPointF(27, 16));
         }},
        {"TuConfigButton",
         [](QPainter& p, const QColor& ink) {
             p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
             for (int i = 0; i < 8; ++i) {
                 p.save();
                 p.translate(16, 16);
                 p.rotate(i * 45.0);
                 p.drawLine(QPointF(0, 9), QPointF(0, 12));
                 p.restore();
             }
             p.setPen(QPen(ink, 3));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(16, 16), 6.5, 6.5);
         }},
        {"TuRegisterButton",
         [](QPainter& p, const QColor&) {
             p.setPen(Qt::NoPen);
             p.setBrush(kAccent);
             p.drawEllipse(QPointF(13, 11), 5, 5);
             p.drawPie(QRectF(4, 17, 18, 18), 0, 180 * 16);
             p.setPen(QPen(kGo, 2.5));
             p.drawLine(QPointF(25, 8), QPointF(25, 18));
             p.drawLine(QPointF(20, 13), QPointF(30, 13));
         }},
        {"TuChangePassButton", [](QPainter& p, const QColor& ink) { Key(p, ink); }},
        {"TuGetBackPassButton",
         [](QPainter& p, const QColor& ink) {
             Key(p, ink);
             QFont font = p.font();
             font.setPixelSize(13);
             font.setBold(true);
             p.setFont(font);
             p.setPen(kAccent);
             p.drawText(QRect(17, 0, 15, 14), Qt::AlignCenter, QStringLiteral("?"));
         }},
        {"TuWebBrowser",
         [](QPainter& p, const QColor& ink) {
             p.setPen(QPen(ink, 1.5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3, 5, 26, 22));
             p.fillRect(QRectF(3.75, 5.75, 24.5, 4.5), kAccent);
             p.setPen(QPen(kInk, 1));
             for (int y = 14; y <= 23; y += 3)
                 p.drawLine(QPointF(7, y), QPointF(y == 23 ? 17 : 25, y));
         }},
        {"TuTreeView",
         [](QPainter& p, const QColor& ink) {
             p.setPen(QPen(ink, 1.5));
             p.drawLine(QPointF(8, 9), QPointF(8, 24));
             p.drawLine(QPointF(8, 16), QPointF(14, 16));
             p.drawLine(QPointF(8, 24), QPointF(14, 24));
             p.setPen(Qt::NoPen);
             p.setBrush(kAccent);
             p.drawRect(QRectF(4, 4, 9, 6));
             p.drawRect(QRectF(15, 13, 13, 6));
             p.drawRect(QRectF(15, 21, 13, 6));
         }},
        {"TuServerCombobox",
         [](QPainter& p, const QColor& ink) {
             p.setPen(QPen(ink, 1.5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(2.5, 10, 27, 12));
             p.fillRect(QRectF(20, 10.75, 8.75, 10.5), QColor(0xe8, 0xec, 0xf0));
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             p.drawPolygon(QPolygonF({QPointF(21.5, 14), QPointF(27.5, 14), QPointF(24.5, 18)}));
         }},
        {"TuInfLable",
         [](QPainter& p, const QColor&) {
             p.setPen(Qt::NoPen);
             p.setBrush(kAccent);
             p.drawEllipse(QPointF(16, 16), 12, 12);
             Glyph(p, QStringLiteral("i"), Qt::white, 18, true);
         }},
        {"TuCurProgressBar", [](QPainter& p, const QColor& ink) { Bar(p, 12, 13, kGo, ink); }},
        {"TuAllProgressBar",
         [](QPainter& p, const QColor& ink) {
             Bar(p, 7, 18, kGo, ink);
             Bar(p, 18, 8, kAccent, ink);
         }},
    };
    return painters;
}

// The arrow of the entry that cancels a choice.
void Pointer(QPainter& p, const QColor& ink) {
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(10, 4), QPointF(10, 25), QPointF(15, 20), QPointF(19, 28),
                             QPointF(22, 27), QPointF(18, 19), QPointF(25, 19)}));
}

} // namespace

const std::vector<PaletteEntry>& PaletteEntries() {
    static const std::vector<PaletteEntry> entries = {
        {QStringLiteral("标签组件"), &c::TuLable()},
        {QStringLiteral("图片组件"), &c::TuImage()},
        {QStringLiteral("开始游戏按钮"), &c::TuStartBtton()},
        {QStringLiteral("最小化按钮"), &c::TuMinimizeButton()},
        {QStringLiteral("退出按钮"), &c::TuCloseButton()},
        {QStringLiteral("超链接按钮"), &c::TuURLButton()},
        {QStringLiteral("游戏设置按钮"), &c::TuConfigButton()},
        {QStringLiteral("注册账号按钮"), &c::TuRegisterButton()},
        {QStringLiteral("修改密码按钮"), &c::TuChangePassButton()},
        {QStringLiteral("浏览器组件"), &c::TuWebBrowser()},
        {QStringLiteral("游戏列表组件"), &c::TuTreeView()},
        {QStringLiteral("下拉游戏列表组件"), &c::TuServerCombobox()},
        {QStringLiteral("信息标签"), &c::TuInfLable()},
        {QStringLiteral("更新进度条"), &c::TuCurProgressBar()},
        {QStringLiteral("更新总进度条"), &c::TuAllProgressBar()},
        {QStringLiteral("找回密码按钮"), &c::TuGetBackPassButton()},
        {QStringLiteral("<<点击取消组件选择>>"), nullptr},
    };
    return entries;
}

QIcon PaletteIcon(const skin::ClassInfo* componentClass, const QPalette& colours) {
    const QColor ink =
        colours.color(QPalette::Base).lightness() >= 128 ? kInk : colours.color(QPalette::Text);
    QPixmap pixmap(kIcon, kIcon);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& painters = Painters();
    if (!componentClass)
        Pointer(painter, ink);
    else if (auto found = painters.find(componentClass->name); found != painters.end())
        found->second(painter, ink);
    painter.end();
    return QIcon(pixmap);
}

TComponentPalette::TComponentPalette(QWidget* parent)
    : QListWidget(parent) {
    setObjectName(QStringLiteral("bgComponents"));
    setIconSize(QSize(kIcon, kIcon));
    setSpacing(1);
    setUniformItemSizes(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const PaletteEntry& entry : PaletteEntries()) {
        auto* item = new QListWidgetItem(entry.caption, this); // owned by the list
        item->setToolTip(entry.caption); // the panel is narrow for the longest
        item->setData(Qt::UserRole,
                      QVariant::fromValue(static_cast<const void*>(entry.componentClass)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    PaintIcons();
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const auto* cls =
            static_cast<const skin::ClassInfo*>(item->data(Qt::UserRole).value<const void*>());
        // the cancelling entry leaves nothing chosen on the list either
        if (!cls)
            clearSelection();
        emit componentChosen(cls);
    });
}

void TComponentPalette::PaintIcons() {
    for (int i = 0; i < count(); ++i)
        item(i)->setIcon(PaletteIcon(
            static_cast<const skin::ClassInfo*>(item(i)->data(Qt::UserRole).value<const void*>()),
            palette()));
}

void TComponentPalette::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // a theme changed while SkinStudio runs: the outlines follow the list's colours
    if (event->type() == QEvent::PaletteChange)
        PaintIcons();
}

QListWidgetItem* TComponentPalette::ItemOf(const skin::ClassInfo* componentClass) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(Qt::UserRole).value<const void*>() == componentClass)
            return item(i);
    return nullptr;
}

} // namespace kelp::studio
