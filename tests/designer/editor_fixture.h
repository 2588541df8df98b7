#pragma once

// Editors made by hand over one or more components, and properties of types no skin class
// has, each keeping its value in a cell of its own.

#include "designer/property_editor.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace kelp::test {

inline skin::PropInfo CellProp(std::string name, const skin::TypeInfo& type, skin::Value initial) {
    auto cell = std::make_shared<skin::Value>(std::move(initial));
    return skin::PropInfo{std::move(name), &type, [cell](const QObject&) { return *cell; },
                          [cell](QObject&, skin::Value v) { *cell = std::move(v); }};
}

inline std::unique_ptr<designer::TPropertyEditor>
MakeEditor(const designer::TPropertyEditorClass& editorClass, std::vector<QObject*> instances,
           const skin::PropInfo& prop, designer::IDesigner* designer = nullptr,
           std::string path = {}) {
    auto editor = editorClass.create(designer, static_cast<int>(instances.size()));
    for (std::size_t i = 0; i < instances.size(); ++i)
        editor->SetPropEntry(static_cast<int>(i), instances[i], prop,
                             path.empty() ? prop.name : path);
    editor->Initialize();
    return editor;
}

inline QStringList Values(const designer::IProperty& p) {
    QStringList out;
    p.GetValues([&out](const QString& v) { out.append(v); });
    return out;
}

inline std::vector<std::unique_ptr<designer::IProperty>>
SubProperties(const designer::IProperty& p) {
    std::vector<std::unique_ptr<designer::IProperty>> out;
    p.GetProperties(
        [&out](std::unique_ptr<designer::IProperty> sub) { out.push_back(std::move(sub)); });
    return out;
}

// What SetValue answers: empty when the value was taken, else the refusal's text.
inline std::string TrySet(designer::IProperty& p, const QString& text) {
    try {
        p.SetValue(text);
        return {};
    } catch (const designer::EDesignPropertyError& e) {
        return e.what();
    }
}

} // namespace kelp::test
