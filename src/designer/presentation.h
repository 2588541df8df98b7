#pragma once

// What an inspector shows of a stored property, kept beside the reflection tables so that
// they stay the one description of what is stored: the name shown, the kind of editor, and
// whether the row is shown at all.

#include "skin/reflect.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelp::designer {

enum class TuEditorKind {
    Plain,
    CheckBox,
    Color,
    Picture,
    Font,
    ValueList,
};

struct TuPresentation {
    QString displayName; // empty: the property's own name
    TuEditorKind editor = TuEditorKind::Plain;
    bool visible = true;
};

class TuPresentationRegistry {
public:
    // The process-wide registry an inspector fills at start-up.
    static TuPresentationRegistry& Default();

    // cls nullptr: any class. path as the stream names it ("Left", "Font.Name").
    void Register(const skin::ClassInfo* cls, std::string path, TuPresentation presentation);
    // The entry of the most derived class cls inherits from, the newest among equals; paths
    // compare without regard to case.
    std::optional<TuPresentation> Find(const skin::ClassInfo& cls, std::string_view path) const;

private:
    struct Entry {
        const skin::ClassInfo* cls;
        std::string path;
        TuPresentation presentation;
    };
    std::vector<Entry> FEntries; // newest first
};

} // namespace kelp::designer
