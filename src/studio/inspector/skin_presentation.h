#pragma once

// The Chinese names SkinStudio gives the skin properties it lets the operator edit. Rows whose
// name still begins with an ASCII letter are the ones no skin editor names, and stay hidden.

#include "designer/presentation.h"

#include <QString>
#include <QStringList>

namespace kelp::studio {

void RegisterSkinPresentation(designer::TuPresentationRegistry& registry);

// The row filter: a name that begins with "A" to "Z" or "a" to "z" is hidden.
bool IsShownRowName(const QString& displayName);
// A text row named "密码" shows and takes its input masked.
bool IsPasswordRow(const QString& displayName);

// What the link kind's row shows for an identifier of URLKind, and the identifier a typed
// text stands for (ukCustom when it matches none of the four names).
QString URLKindText(const QString& identifier);
QString URLKindFromText(const QString& text);
QStringList URLKindTexts();

} // namespace kelp::studio
