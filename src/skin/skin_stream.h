#pragma once

// Live skin components to and from the component stream's value model, through the
// reflection tables.

#include "format/stream/component_stream.h"
#include "skin/reflect.h"

#include <string>
#include <vector>

class QObject;
class QWidget;

namespace kelp::skin {

class PreparedSkin;
class TuCustomForm;

// Values the reader could not assign; reading went on without them.
struct LoadReport {
    std::vector<std::string> skipped;
};

StreamObject WriteSkinObject(const TuCustomForm& root);

// Reads stored into root: properties in stream order, children created by registered class
// name and owned by root. A value that cannot be assigned is skipped and reported; a class
// that is not registered ends reading with a FormatError, keeping what was read. Every object
// read gets its after-loading notification either way.
LoadReport ReadSkinObject(StreamObject& stored, TuCustomForm& root);
// The same for a skin read beforehand: pictures decoded with it are handed over as they are.
LoadReport ReadSkinObject(PreparedSkin& prepared, TuCustomForm& root);

// One component with its children, as the designer's clipboard keeps it.
StreamObject WriteSkinComponent(const QObject& component);
// Creates what stored describes as a child of parent, owned by root and designed when root is;
// names are taken as stored. An unregistered class anywhere in it raises FormatError and leaves
// nothing of it behind; values that cannot be assigned are skipped into report.
QObject& ReadSkinComponent(StreamObject& stored, QWidget& parent, TuCustomForm& root,
                           LoadReport& report);

// The property a stored entry name stands for ("Font.Name", "Picture.Data"), or nullptr.
const PropInfo* StoredProperty(const ClassInfo& cls, std::string_view name);

// Components of root in the order the document lists them: the non-windowed ones in their
// stacking order, then the windowed ones in theirs.
std::vector<QObject*> SkinChildren(const TuCustomForm& root);

} // namespace kelp::skin
