#pragma once

#include <QString>

namespace kelp::studio {

// The command-line modes of SkinStudio. Each returns the exit code: 0 done, 1 failed.
int RenderSkin(const QString& skinFile, const QString& pngFile);
int ResaveSkin(const QString& inFile, const QString& outFile);

} // namespace kelp::studio
