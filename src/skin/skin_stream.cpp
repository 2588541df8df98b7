/*
 * Turns live skin components into StreamObject trees and builds components back from such trees,
 * with the reflection tables deciding which properties take part. Writing goes down the object
 * tree and WriteProps flattens nested property classes into dotted names. Reading goes through one
 * Loader per call: Child creates an object, Assign resolves each entry with StoredProperty and
 * sets it, and after-loading notifications wait until the tree has been read. Reading moves values
 * out of the tree it is given, so a tree can be read only once. A PropertyError costs one value,
 * while a FormatError ends the read.
 */
#include "skin/skin_stream.h"

#include "base/format_error.h"
#include "base/text_compare.h"
#include "skin/component.h"
#include "skin/form.h"
#include "skin/prepared_skin.h"
#include "skin/skin_classes.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace kelp::skin {
namespace {

// Added to a binary property's name when it is written, so Picture becomes Picture.Data;
// StoredProperty drops the leading dot to compare the part after the split.
constexpr std::string_view kDataSuffix = ".Data";

// The alternative held by the variant picks the stream type; the property's type is consulted only
// for integers.
StreamValue ToStream(const Value& v, const TypeInfo& type) {
    return std::visit(
        [&type](const auto& x) -> StreamValue {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                StreamValue nil;
                nil.type = ValueType::vaNil;
                return nil;
            } else if constexpr (std::is_same_v<T, bool>) {
                return StreamValue::Boolean(x);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // A number the type has a name for is written as that identifier, any other as a
                // plain integer, so both forms can turn up for one property when it is read back.
                if (const std::string* name = type.NameOf(x))
                    return StreamValue::Ident(*name);
                return StreamValue::Integer(x);
            } else if constexpr (std::is_same_v<T, double>) {
                return StreamValue::Extended(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return StreamValue::String(x);
            } else if constexpr (std::is_same_v<T, Ident>) {
                return StreamValue::Ident(x.name);
            } else if constexpr (std::is_same_v<T, SetValue>) {
                return StreamValue::Set(x.members);
            } else {
                return StreamValue::Binary(x);
            }
        },
        v);
}

// Folds the stream's several encodings of integers, reals and strings into one alternative each.
// Identifiers and sets pass on as names, unresolved. The PropertyError for other types is caught
// in Loader::Props, so only that value is lost.
Value FromStream(StreamValue&& v) {
    switch (v.type) {
    case ValueType::vaFalse:
        return false;
    case ValueType::vaTrue:
        return true;
    case ValueType::vaInt8:
    case ValueType::vaInt16:
    case ValueType::vaInt32:
    case ValueType::vaInt64:
        return v.integer;
    case ValueType::vaExtended:
    case ValueType::vaSingle:
    case ValueType::vaDouble:
    case ValueType::vaDate:
        return v.real;
    case ValueType::vaString:
    case ValueType::vaLString:
    case ValueType::vaWString:
    case ValueType::vaUTF8String:
        return std::move(v.text);
    case ValueType::vaIdent:
        return Ident{std::move(v.text)};
    case ValueType::vaSet:
        return SetValue{std::move(v.set)};
    case ValueType::vaBinary:
        return std::move(v.binary);
    case ValueType::vaNil:
        return std::monostate{};
    default:
        throw PropertyError(std::string("a value of type ") + std::string(ValueTypeName(v.type)) +
                            " cannot be assigned");
    }
}

void WriteProps(const QObject& object, const ClassInfo& cls, const std::string& prefix,
                std::vector<PropertyEntry>& out) {
    for (const PropInfo* p : cls.AllProps()) {
        // Tested before the kind, so a false answer for a nested class or a collection leaves out
        // everything beneath it.
        if (p->stored && !p->stored(object))
            continue;
        const std::string name = prefix + p->name;
        switch (p->type->kind) {
        case TypeKind::Class:
            // The object stays the same while the table changes: accessors of a nested class work
            // on the component that holds it. With the prefix "Font." its Name property is written
            // as Font.Name.
            WriteProps(object, *p->type->classType, name + ".", out);
            break;
        case TypeKind::Collection: {
            std::vector<CollectionItem> items;
            for (const QObject* item : p->collection.items(object)) {
                items.emplace_back();
                // Collection items are objects of their own, so their property names start again
                // without a prefix.
                WriteProps(*item, *p->type->classType, "", items.back().properties);
            }
            // Written even with no items, because the entry is what makes Assign clear the
            // collection on reading.
            out.push_back({name, StreamValue::Collection(std::move(items))});
            break;
        }
        case TypeKind::Binary: {
            const Value v = p->get(object);
            // No entry is written for empty data, so reading it back leaves the property as the
            // new object has it.
            if (const auto* bytes = std::get_if<Bytes>(&v); bytes && !bytes->empty())
                out.push_back({name + std::string(kDataSuffix), StreamValue::Binary(*bytes)});
            break;
        }
        default: {
            const Value v = p->get(object);
            // A value equal to its default gets no entry, and reading leaves properties without
            // one untouched. The default in the table must therefore match what a newly created
            // object starts with, or the value changes over a save and load.
            if (p->defaultValue && v == *p->defaultValue)
                break;
            out.push_back({name, ToStream(v, *p->type)});
            break;
        }
        }
    }
}

class Loader {
public:
    explicit Loader(PreparedSkin* prepared)
        : prepared_(prepared) {}

    LoadReport report;
    // Filled as objects are created, so a parent stands before its children and is notified first.
    // The pointers are not owning.
    std::vector<TuComponent*> loaded;

    // Each entry is tried by itself, so a failure does not stop the ones after it. Collection
    // items come through here too: one bad value in an item is reported and the rest of the
    // collection is still read. Exceptions other than PropertyError pass through.
    void Props(QObject& object, const ClassInfo& cls, std::vector<PropertyEntry>& entries) {
        for (PropertyEntry& entry : entries) {
            try {
                Assign(object, cls, entry);
            } catch (const PropertyError& e) {
                // For example, an unmatched entry Foo on an object named Button1 is reported as
                // "Button1.Foo: unknown property".
                report.skipped.push_back(object.objectName().toStdString() + "." + entry.name +
                                         ": " + e.what());
            }
        }
    }

    void Children(QWidget& parent, QObject& owner, std::vector<StreamObject>& children) {
        for (StreamObject& child : children)
            Child(parent, owner, child);
    }

    QObject* Child(QWidget& parent, QObject& owner, StreamObject& child) {
        const ClassInfo* cls = classes::FindClass(child.className);
        // TuForm is refused here even if the registry finds it, since a form can be the root but
        // not a child.
        if (!cls || !cls->create || cls == &classes::TuForm())
            throw FormatError("class " + child.className + " not found");
        std::unique_ptr<QObject> created = cls->create(&parent);
        QObject* object = created.release(); // owned by parent from here on
        object->setObjectName(QString::fromStdString(child.name));
        if (auto* component = AsComponent(object)) {
            // Set before the properties, so their setters already run in the right mode. The owner
            // must be a component; callers pass the root form.
            component->SetDesigning(AsComponent(&owner)->Designing());
            loaded.push_back(component);
        }
        Props(*object, *cls, child.properties);
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            if (parent.isVisible() && !widget->isHidden())
                widget->show();
            // The parent changes with each level but the owner stays the root. Children stored
            // under an object that is not a widget are passed over.
            Children(*widget, owner, child.children);
        }
        return object;
    }

    void NotifyLoaded() {
        for (TuComponent* component : loaded)
            component->Loaded();
    }

private:
    void Assign(QObject& object, const ClassInfo& cls, PropertyEntry& entry) {
        const PropInfo* p = StoredProperty(cls, entry.name);
        if (!p)
            throw PropertyError("unknown property");
        if (prepared_ && p->picture.assign) {
            // Has to come before FromStream, which moves the value away. When no decoded picture
            // is handed over, the entry takes the ordinary route below.
            if (std::optional<Picture> picture = prepared_->TakePicture(entry.value, *p)) {
                p->picture.assign(object, std::move(*picture));
                return;
            }
        }
        if (p->type->kind == TypeKind::Collection) {
            if (entry.value.type != ValueType::vaCollection)
                throw PropertyError("a collection is needed");
            // Stored items replace the present ones: a collection of three read from an entry with
            // two ends with two, not five.
            p->collection.clear(object);
            for (CollectionItem& item : entry.value.items)
                Props(*p->collection.add(object), *p->type->classType, item.properties);
            return;
        }
        // A nested class has no value as a whole; only its dotted parts, such as Font.Name, can be
        // assigned.
        if (p->type->kind == TypeKind::Class || !p->set)
            throw PropertyError("property cannot be assigned");
        p->set(object, FromStream(std::move(entry.value)));
    }

    PreparedSkin* prepared_;
};

// Tries the name itself, then numbered ones: with Main and main_1 open, Main becomes Main_2, as
// case is ignored. The root is left out of the search, so loading it again under its own name does
// not rename it.
QString UniqueFormName(const TuCustomForm& root, const QString& name) {
    auto taken = [&root](const QString& candidate) {
        const auto windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [&](const QWidget* w) {
            return w != &root && qobject_cast<const TuCustomForm*>(w) &&
                   w->objectName().compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    QString candidate = name;
    for (int n = 1; taken(candidate); ++n)
        candidate = name + QStringLiteral("_%1").arg(n);
    return candidate;
}

LoadReport Read(StreamObject& stored, TuCustomForm& root, PreparedSkin* prepared) {
    Loader loader(prepared);
    // a window shown to the player must not share a name with another; a form under design
    // keeps the document's, so saving it again loses nothing
    const QString name = QString::fromStdString(stored.name);
    root.setObjectName(root.Designing() ? name : UniqueFormName(root, name));
    // The root goes in ahead of its children, so it is notified even when the first child fails.
    loader.loaded.push_back(&root);
    try {
        loader.Props(root, root.Class(), stored.properties);
        loader.Children(root, root, stored.children);
    } catch (...) {
        // What was read before the error stays in the form, so it needs its notification before
        // the exception goes on. The report of skipped values is lost with the loader.
        loader.NotifyLoaded();
        throw;
    }
    loader.NotifyLoaded();
    // A member of a local is not moved implicitly on return; without the move the list would be
    // copied.
    return std::move(loader.report);
}

} // namespace

std::vector<QObject*> SkinChildren(const TuCustomForm& root) {
    std::vector<QObject*> plain, windowed;
    for (QObject* child : root.children()) {
        const TuComponent* component = AsComponent(child);
        if (!component || !qobject_cast<QWidget*>(child))
            continue;
        (component->Class().windowed ? windowed : plain).push_back(child);
    }
    // Both groups keep their own order: plain A, windowed B, plain C gives A, C, B.
    plain.insert(plain.end(), windowed.begin(), windowed.end());
    return plain;
}

StreamObject WriteSkinObject(const TuCustomForm& root) {
    StreamObject out;
    out.className = root.Class().name;
    out.name = root.objectName().toStdString();
    WriteProps(root, root.Class(), "", out.properties);
    // Only the root's direct children are regrouped this way; deeper levels are written in the
    // order children() gives.
    for (QObject* child : SkinChildren(root))
        out.children.push_back(WriteSkinComponent(*child));
    return out;
}

// The object must be a component, as its class is read without a check; both callers filter for
// that before passing one in.
StreamObject WriteSkinComponent(const QObject& component) {
    StreamObject out;
    const ClassInfo& cls = AsComponent(&component)->Class();
    out.className = cls.name;
    out.name = component.objectName().toStdString();
    WriteProps(component, cls, "", out.properties);
    for (const QObject* child : component.children())
        if (AsComponent(child) && qobject_cast<const QWidget*>(child))
            out.children.push_back(WriteSkinComponent(*child));
    return out;
}

QObject& ReadSkinComponent(StreamObject& stored, QWidget& parent, TuCustomForm& root,
                           LoadReport& report) {
    Loader loader(nullptr);
    // Must be taken before Child runs: it is how the error path tells the new objects from those
    // the parent already had.
    const QObjectList before = parent.children();
    QObject* created = nullptr;
    try {
        created = loader.Child(parent, root, stored);
    } catch (...) {
        // a half-read component would be pasted without what failed: none of it stays
        const QObjectList after = parent.children();
        for (QObject* child : after)
            if (!before.contains(child))
                delete child;
        // NotifyLoaded is skipped here because the loader's list now points to deleted objects.
        throw;
    }
    loader.NotifyLoaded();
    // Appended, so a caller can gather several components into one report; a failed read adds
    // nothing.
    report.skipped.insert(report.skipped.end(), loader.report.skipped.begin(),
                          loader.report.skipped.end());
    return *created;
}

// The full name is tried first, then the part before the first dot, with the rest looked up in the
// nested class. For Font.Name the result is the Name entry of the nested table, which Assign
// applies to the component itself, matching how WriteProps reads it.
const PropInfo* StoredProperty(const ClassInfo& cls, std::string_view name) {
    if (const PropInfo* p = cls.FindProp(name))
        return p;
    const auto dot = name.find('.');
    if (dot == std::string_view::npos)
        return nullptr;
    const PropInfo* head = cls.FindProp(name.substr(0, dot));
    if (!head)
        return nullptr;
    const std::string_view rest = name.substr(dot + 1);
    // A binary property has no parts other than its data, so any other ending falls through to
    // nullptr.
    if (head->type->kind == TypeKind::Binary && SameText(rest, kDataSuffix.substr(1)))
        return head;
    if (head->type->kind == TypeKind::Class)
        return StoredProperty(*head->type->classType, rest);
    return nullptr;
}

LoadReport ReadSkinObject(StreamObject& stored, TuCustomForm& root) {
    return Read(stored, root, nullptr);
}

LoadReport ReadSkinObject(PreparedSkin& prepared, TuCustomForm& root) {
    return Read(prepared.Stored(), root, &prepared);
}

} // namespace kelp::skin
