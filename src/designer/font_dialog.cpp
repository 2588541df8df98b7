#include "designer/font_dialog.h"

#include "designer/platform_editors.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelp::designer {
namespace {

QIcon Swatch(const QColor& color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

// The chooser finds a font's face by its style name; a font that names none ("DejaVu Sans",
// bold) would come up as some other face of the family, an upright one as its oblique.
QFont NamedFace(QFont font) {
    if (!font.styleName().isEmpty())
        return font;
    const QString family = font.family();
    QString named;
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont face = QFontDatabase::font(family, style, 12);
        // of the faces of this weight and slant the plainest: "Book", not "Condensed"
        if (face.weight() == font.weight() && face.style() == font.style() &&
            (named.isEmpty() || style.size() < named.size()))
            named = style;
    }
    if (!named.isEmpty())
        font.setStyleName(named);
    return font;
}

} // namespace

TFontColorDialog::TFontColorDialog(const TFontChoice& initial, QWidget* parent)
    : QDialog(parent)
    , initial_(initial) {
    setWindowTitle(QStringLiteral("字体"));
    auto* layout = new QVBoxLayout(this); // owned by the dialog

    // a dialog made a plain child: its own buttons go, ours close the whole
    fonts_ = new QFontDialog(NamedFace(initial.font), this);
    fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts_->setWindowFlags(Qt::Widget);
    fonts_->setSizeGripEnabled(false);
    connect(fonts_, &QDialog::rejected, this, &QDialog::reject); // Esc inside it
    shown_ = fonts_->currentFont();
    layout->addWidget(fonts_, 1);

    auto* colorRow = new QHBoxLayout; // owned by layout
    auto* label = new QLabel(QStringLiteral("颜色(&C):"), this);
    colorButton_ = new QPushButton(this);
    colorButton_->setObjectName(QStringLiteral("colorButton"));
    label->setBuddy(colorButton_);
    colorRow->addWidget(label);
    colorRow->addWidget(colorButton_);
    colorRow->addStretch(1);
    layout->addLayout(colorRow);
    connect(colorButton_, &QPushButton::clicked, this, [this] {
        if (const auto chosen = ChooseColor(color_, this))
            SetColor(*chosen);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    okButton_->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    SetColor(initial.color.isValid() ? initial.color : QColor(Qt::black));
}

void TFontColorDialog::SetColor(const QColor& color) {
    color_ = color;
    const int side = colorButton_->fontMetrics().height();
    colorButton_->setIcon(Swatch(color, side));
    colorButton_->setIconSize({side, side});
    colorButton_->setText(color.name(QColor::HexRgb).toUpper());
}

TFontChoice TFontColorDialog::Choice() const {
    // The chooser shows a font as near as its lists allow: whole points, and whatever style
    // name it matched (an upright face may come up as its oblique one). So only what differs
    // from what it first showed is the operator's choice.
    const QFont now = fonts_->currentFont();
    QFont font = initial_.font;
    if (now.family() != shown_.family())
        font.setFamily(now.family());
    if (now.pointSizeF() != shown_.pointSizeF() && now.pointSizeF() > 0)
        font.setPixelSize(std::max(1, qRound(now.pointSizeF() * logicalDpiY() / 72.0)));
    if (now.bold() != shown_.bold())
        font.setBold(now.bold());
    if (now.italic() != shown_.italic())
        font.setItalic(now.italic());
    if (now.underline() != shown_.underline())
        font.setUnderline(now.underline());
    if (now.strikeOut() != shown_.strikeOut())
        font.setStrikeOut(now.strikeOut());
    return {font, color_};
}

std::optional<TFontChoice> TFontColorDialog::Execute(const TFontChoice& initial, QWidget* parent) {
    TFontColorDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

} // namespace kelp::designer
