#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace kelp::studio {

// The command-line modes of SkinStudio. Each returns the exit code: 0 done, 1 failed.
int RenderSkin(const QString& skinFile, const QString& pngFile);
int ResaveSkin(const QString& inFile, const QString& outFile);
// A picture of the main window with the skin under design and the named components
// selected (the first two when none are named); formSize, when valid, resizes the form first.
int DesignShot(const QString& skinFile, const QString& pngFile, const QStringList& names,
               QSize formSize = {});
// Prints the launcher template a generation would take (the given one, when it exists); 1 when
// there is none.
int PrintTemplate(const QString& given);
// A picture of the embedded-files editor open on the skin's files.
int FilesShot(const QString& skinFile, const QString& pngFile);
// SkinStudio's window, with the skin when one is given; templateFile overrides where the
// launcher template is looked for.
int RunStudio(const QString& skinFile, const QString& templateFile = {});

} // namespace kelp::studio
