#pragma once

// A form's TransparentColorValue: the colour that shows nothing of the skin where the form
// asks for it (TransparentColor).

#include <QColor>
#include <QImage>
#include <QRegion>

class QWidget;

namespace kelp::skin {

// The picture with every fully opaque pixel of the key colour made transparent.
QImage WithoutKeyColour(const QImage& picture, QColor key);

// The pixels of a painted picture that are neither transparent nor the key colour: what a
// window in the key colour shows of it.
QRegion KeyColourShape(const QImage& painted, QColor key);
// The same for what a component paints of itself and its children, without any background.
QRegion KeyColourShape(QWidget& component, QColor key);

} // namespace kelp::skin
