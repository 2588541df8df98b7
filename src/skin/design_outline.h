#pragma once

class QString;
class QWidget;

namespace kelp::skin {

// What a designed component that has nothing to paint shows instead, so that it can still be
// found and picked on the form: a dashed outline, legible on any background, and a caption.
void PaintDesignOutline(QWidget& widget, const QString& caption);

// The caption of that outline: the class's palette entry.
QString DesignCaption(const QWidget& widget);

} // namespace kelp::skin
