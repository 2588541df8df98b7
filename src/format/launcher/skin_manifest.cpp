#include "format/launcher/skin_manifest.h"

#include "base/text_compare.h"

namespace kelp {
namespace {

void Visit(const StreamObject& o, SkinManifest& manifest) {
    if (o.className == "TuTreeView" || o.className == "TuServerCombobox")
        manifest.hasServerView = true;
    if (o.className == "TuStartBtton")
        manifest.hasStartButton = true;
    for (const StreamObject& child : o.children)
        Visit(child, manifest);
}

} // namespace

SkinManifest ReadSkinManifest(const StreamObject& root) {
    SkinManifest manifest;
    for (const StreamObject& child : root.children)
        Visit(child, manifest);
    for (const PropertyEntry& entry : root.properties) {
        if (!SameText(entry.name, "EmbeddedFiles") || entry.value.type != ValueType::vaCollection)
            continue;
        manifest.embedded.clear(); // the last assignment wins, as when a form reads it
        for (const CollectionItem& item : entry.value.items) {
            EmbeddedSource source;
            for (const PropertyEntry& p : item.properties) {
                if (SameText(p.name, "Path") && p.value.IsString())
                    source.path = p.value.text;
                else if (SameText(p.name, "FileName") && p.value.IsString())
                    source.fileName = p.value.text;
                else if (SameText(p.name, "ZLib"))
                    source.zlib = p.value.type == ValueType::vaTrue;
                else if (SameText(p.name, "Replace"))
                    source.replace = p.value.type == ValueType::vaTrue;
            }
            manifest.embedded.push_back(std::move(source));
        }
    }
    return manifest;
}

} // namespace kelp
