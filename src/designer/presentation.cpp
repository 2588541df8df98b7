/*
 * Stores how properties are to be shown and picks the best entry for a class and path.
 */
#include "designer/presentation.h"

#include "base/text_compare.h"

namespace kelp::designer {

TuPresentationRegistry& TuPresentationRegistry::Default() {
    static TuPresentationRegistry registry;
    return registry;
}

void TuPresentationRegistry::Register(const skin::ClassInfo* cls, std::string path,
                                      TuPresentation presentation) {
    // Adding at the front makes a later entry win over an equal earlier one, which stays stored
    // but hidden.
    FEntries.insert(FEntries.begin(), Entry{cls, std::move(path), std::move(presentation)});
}

std::optional<TuPresentation> TuPresentationRegistry::Find(const skin::ClassInfo& cls,
                                                           std::string_view path) const {
    const Entry* best = nullptr;
    for (const Entry& e : FEntries) {
        if (!SameText(e.path, path) || (e.cls && !cls.InheritsFrom(*e.cls)))
            continue;
        // Only a strictly more derived class replaces the best so far. Equal classes keep the
        // first found, the newest; an entry for any class never displaces another.
        if (!best ||
            (e.cls && (!best->cls || (e.cls != best->cls && e.cls->InheritsFrom(*best->cls)))))
            best = &e;
    }
    if (!best)
        return std::nullopt;
    return best->presentation;
}

} // namespace kelp::designer
