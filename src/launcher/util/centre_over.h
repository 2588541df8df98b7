#pragma once

class QDialog;
class QRect;
class QPoint;
class QWidget;

namespace kelp::launcher {

// Where a dialog of outer rectangle dialog goes over a window of outer rectangle window: the
// halves of the differences in size added to the window's corner, truncated toward zero.
QPoint CentredPosition(const QRect& dialog, const QRect& window);

// Moves the dialog (a top-level window) to that place over the window, in screen coordinates.
// Until a window is first shown its frame is not known and its client size stands in for it.
void CentreOver(QWidget& dialog, const QWidget& window);

// Centres the dialog over the window, frame included, and runs it modally; its result.
int ExecCentredOver(QDialog& dialog, const QWidget& window);

} // namespace kelp::launcher
