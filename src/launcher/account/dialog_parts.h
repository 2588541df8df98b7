#pragma once

// Small pieces the three account dialogs share.

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace kelp::launcher {

// Without the spaces and control characters at either end, as the account rules count.
QString TrimmedForCheck(const QString& text);
// Characters, not UTF-16 units.
int CharacterCount(const QString& text);

// Password edits show "*" for every character, whatever the style would use.
void MaskWithAsterisks(QLineEdit& edit);

// A label and its edit in one row: the label at labelLeft, centred on the edit's height, and
// the edit's shortcut target. Returns the edit's height.
int PlaceRow(QLabel& label, QLineEdit& edit, int labelLeft, int editLeft, int editWidth, int top);

// A 32×32 picture in the dialog's corner.
void PlaceDialogPicture(QLabel& picture, int left, int top);

// The widget an answer's box belongs to: the dialog while it is shown, else its owner.
QWidget* MessageParent(QWidget& dialog);

} // namespace kelp::launcher
