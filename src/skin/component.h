#pragma once

#include "skin/reflect.h"

#include <QSize>

#include <map>
#include <string>
#include <string_view>

class QWidget;

namespace kelp::skin {

// What every skin class adds to its Qt base: its reflection table, the design-mode flag, the
// after-loading notification, and a store for the properties that are kept for the document
// but change nothing on screen (HelpType, Margins, Tag, ...).
class TuComponent {
public:
    virtual ~TuComponent() = default;

    virtual const ClassInfo& Class() const = 0;

    bool Designing() const { return designing_; }
    virtual void SetDesigning(bool designing) { designing_ = designing; }

    // Sent once the whole document has been read.
    virtual void Loaded() {}

    // The size a control placed from the palette starts at, large enough to be seen and picked;
    // empty: the designer leaves the size alone. Skins read from a document keep their own.
    virtual QSize InsertSize() const { return {}; }

    Value Stored(std::string_view name, const Value& fallback) const;
    void Store(std::string_view name, Value value);

    // Labels, lists and buttons follow their form's font until one is set on them.
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont) { parentFont_ = parentFont; }

private:
    bool designing_ = false;
    bool parentFont_ = true;
    std::map<std::string, Value, std::less<>> stored_;
};

TuComponent* AsComponent(QObject* object);
const TuComponent* AsComponent(const QObject* object);

// The press that drags the borderless window: any button, never in design mode.
bool DragWindowOnPress(QWidget& pressed);

} // namespace kelp::skin
