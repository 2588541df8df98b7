#pragma once

// Skin documents: the root form's component stream, compressed and enciphered.

#include "base/bytes.h"
#include "skin/prepared_skin.h"
#include "skin/skin_stream.h"

#include <QString>

class QIODevice;

namespace kelp::skin {

class TuCustomForm;

// Centres the form on the desktop from now on (every saved skin says poDesktopCenter).
Bytes SaveSkin(TuCustomForm& root);
// Writes at the device's position, then sets it back to 0.
void SaveSkinToStream(TuCustomForm& root, QIODevice& target);
void SaveSkinToFile(TuCustomForm& root, const QString& fileName);

// Errors are kelp::FormatError; what was read before one stays in root.
LoadReport LoadSkin(TuCustomForm& root, ByteView document);
// The same for a document read beforehand, maybe on another thread; the pictures decoded with it
// are not decoded again.
LoadReport LoadSkin(TuCustomForm& root, PreparedSkin prepared);
// Reads the whole device from its first byte.
LoadReport LoadSkinFromStream(TuCustomForm& root, QIODevice& source);
LoadReport LoadSkinFromFile(TuCustomForm& root, const QString& fileName);

} // namespace kelp::skin
