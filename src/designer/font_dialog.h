#pragma once

// The dialog of the font rows. The platform's font dialog chose the text colour with the font;
// Qt's has no colour, so this one puts Qt's font chooser above a colour button.

#include <QColor>
#include <QDialog>
#include <QFont>

#include <optional>

class QFontDialog;
class QPushButton;

namespace kelp::designer {

struct TFontChoice {
    QFont font;
    QColor color;
};

class TFontColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontColorDialog(const TFontChoice& initial, QWidget* parent = nullptr);

    // Modal; nothing when cancelled. What the operator left alone comes back as it went in.
    static std::optional<TFontChoice> Execute(const TFontChoice& initial, QWidget* parent);

    TFontChoice Choice() const;
    void SetColor(const QColor& color);
    QFontDialog* FontChooser() const { return fonts_; }
    // Opens the colour dialog.
    QPushButton* ColorButton() const { return colorButton_; }
    QPushButton* OkButton() const { return okButton_; }

private:
    TFontChoice initial_;
    QFont shown_; // what the font chooser made of the initial font
    QFontDialog* fonts_;
    QPushButton* colorButton_;
    QPushButton* okButton_;
    QColor color_;
};

} // namespace kelp::designer
