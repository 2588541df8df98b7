#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace kelp::studio {

// The command-line modes of SkinStudio. Each returns the exit code: 0 done, 1 failed.
int RenderSkin(const QString& skinFile, const QString& pngFile);
int ResaveSkin(const QString& inFile, const QString& outFile);
// A picture of the designer window with the skin under design and the named components
// selected (the first two when none are named); formSize, when valid, resizes the form first.
int DesignShot(const QString& skinFile, const QString& pngFile, const QStringList& names,
               QSize formSize = {});
// The designer window, with the skin when one is given.
int RunStudio(const QString& skinFile);

} // namespace kelp::studio
