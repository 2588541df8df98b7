/*
 * Implements the designer interface for tests and keeps a log in public members that they read
 * back. Components are looked up among the direct children of the root, which is held by reference
 * and must outlive the stub. Setting a value changes the component and logs the edit, while a
 * revert is only logged, and neither touches the count of Modified calls.
 */
#pragma once

// A designer over one form, as small as the editors need: edits are applied through the
// reflection tables and recorded, renames are refused for names already taken.

#include "designer/design_intf.h"
#include "skin/component.h"
#include "skin/skin_classes.h"
#include "skin/skin_stream.h"

#include <QObject>

#include <string>
#include <vector>

namespace kelp::test {

class DesignerStub : public designer::IDesigner {
public:
    explicit DesignerStub(QObject& root)
        : root_(root) {}

    struct Edit {
        std::vector<QObject*> instances;
        std::string path;
        skin::Value value;
    };
    std::vector<Edit> edits;
    std::vector<std::pair<QObject*, std::string>> reverts;
    int modified = 0;

    QObject* GetRoot() const override { return &root_; }
    void Modified() override { ++modified; }
    void GetSelections(designer::IDesignerSelections&) const override {}
    void SetSelections(const designer::IDesignerSelections&) override {}
    // Appends 1 without looking at the names in use: uImage gives uImage1 even when that is taken.
    QString UniqueName(const QString& baseName) const override { return baseName + "1"; }
    QStringList GetComponentNames(const skin::ClassInfo& cls, bool) const override {
        QStringList names;
        for (QObject* child : root_.children())
            if (const auto* c = skin::AsComponent(child); c && c->Class().InheritsFrom(cls))
                names.append(child->objectName());
        return names;
    }
    QObject* GetComponent(const QString& name) const override {
        for (QObject* child : root_.children())
            if (skin::AsComponent(child) &&
                child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return child;
        return nullptr;
    }
    QString GetComponentName(const QObject& component) const override {
        return component.objectName();
    }
    QString GetPrivateDirectory() const override { return {}; }
    QString GetConfigDirectory() const override { return {}; }

    // An empty name passes, and so does the component's own name in other letter case: uImage1 may
    // become UIMAGE1, since GetComponent ignores case and finds the component itself.
    void ValidateRename(const QObject& component, const QString& newName) const override {
        if (newName.isEmpty())
            return;
        const QObject* holder = GetComponent(newName);
        if (holder && holder != &component)
            throw designer::EDesignPropertyError(
                QStringLiteral("A component named %1 already exists").arg(newName).toStdString());
    }

    void SetPropertyValue(const std::vector<QObject*>& instances, const std::string& path,
                          const skin::Value& value) override {
        for (QObject* o : instances) {
            const skin::ClassInfo& cls = skin::AsComponent(o)->Class();
            // Name is served by a property record of its own instead of a lookup in the class, so
            // it is tested first.
            const skin::PropInfo* p =
                path == "Name" ? &skin::classes::NameProperty() : skin::StoredProperty(cls, path);
            p->set(*o, value);
        }
        // One entry per call, however many instances it covers, written after the last set has
        // returned: a setter that throws leaves no entry.
        edits.push_back({instances, path, value});
    }

    void Revert(QObject& instance, const std::string& path) override {
        reverts.emplace_back(&instance, path);
    }

private:
    QObject& root_;
};

} // namespace kelp::test
