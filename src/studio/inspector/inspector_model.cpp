/*
 * Turns the properties manager's records into a tree of nodes and serves it to Qt's views. Each
 * node holds a bare pointer to its record, so the tree is usable only while those records live.
 * Rebuild creates the nodes afresh, and fetchMore adds the sub-rows of a row once it is opened.
 * Every edit, typed, ticked or made in a dialog, ends in Change, which turns an exception into a
 * warning and redraws the rows from the stored values.
 */
#include "studio/inspector/inspector_model.h"

#include "skin/component.h"
#include "skin/types.h"
#include "studio/inspector/skin_presentation.h"

#include <QColor>
#include <QFont>

#include <exception>
#include <variant>

namespace kelp::studio {
namespace {

using designer::TPropertyAttribute;
using designer::TuEditorKind;
using designer::TuPropertyRec;

// The rows the grid draws in bold dark red, by their real property names.
bool HasBoldHeader(const TuPropertyRec& rec) {
    const QString name = rec.Property().GetName();
    for (const char* bold : {"Name", "ScriptItem", "MainMethod"})
        if (name.compare(QLatin1String(bold), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Recognises the type by the address of its descriptor. Such rows show translated text, so reading
// goes through URLKindText and writing through URLKindFromText.
bool IsURLKind(const designer::IProperty& prop) {
    return prop.GetPropType() == &skin::types::URLKind();
}

// The stored value itself, where the row draws from it rather than from its text.
const skin::Value* Raw(const designer::IProperty& prop, skin::Value& out) {
    const skin::PropInfo* info = prop.GetPropInfo();
    const QObject* component = prop.GetComponent(0);
    if (!info || !info->get || !component)
        return nullptr;
    // A getter that throws counts as having no value, so the exception does not travel up into the
    // view that is painting. On success the result points at the caller's out and lives no longer
    // than it.
    try {
        out = info->get(*component);
    } catch (const std::exception&) {
        return nullptr;
    }
    return &out;
}

} // namespace

struct TInspectorModel::Node {
    // Null in the root, which stands for no property; code that can be handed the root has to test
    // this first.
    TuPropertyRec* rec = nullptr;
    Node* parent = nullptr;
    // Position among the shown siblings, not in the manager's list, because filtered records leave
    // no gap.
    int row = 0;
    // Set once the sub-rows have been asked for, even if none came back, so the question is not
    // repeated.
    bool fetched = false;
    designer::TuPresentation presentation;
    std::vector<std::unique_ptr<Node>> children;
};

TInspectorModel::TInspectorModel(designer::TuPropertiesManager& manager,
                                 const designer::TuPresentationRegistry& presentation,
                                 QObject* parent)
    : QAbstractItemModel(parent)
    , FManager(manager)
    , FPresentation(presentation)
    , FRoot(std::make_unique<Node>()) {}

TInspectorModel::~TInspectorModel() = default;

// Appends a node for each record that is visible and passes the name filter. With three records of
// which the second is hidden, the first and third get rows 0 and 1. Nodes live on the heap, so the
// parent pointers set here stay good when the owning pointers are moved.
void TInspectorModel::AddShown(Node& parent, const designer::TuPropertyList& list) {
    for (int i = 0; i < list.Count(); ++i) {
        TuPropertyRec& rec = list.Items(i);
        auto node = std::make_unique<Node>();
        node->rec = &rec;
        node->parent = &parent;
        // The presentation is looked up by the class of the first selected component and the
        // record's path. Without an entry, or with an empty display name in it, the row falls back
        // to the property's own name, and the filter below then judges that name.
        const skin::TuComponent* component = skin::AsComponent(rec.Property().GetComponent(0));
        if (component)
            if (auto found = FPresentation.Find(component->Class(), rec.Path().toStdString()))
                node->presentation = *found;
        if (node->presentation.displayName.isEmpty())
            node->presentation.displayName = rec.Property().GetName();
        if (!node->presentation.visible || !IsShownRowName(node->presentation.displayName))
            continue;
        // rows opened under an earlier selection open again
        if (Expandable(*node) && rec.Expanded() && rec.SubProperty()) {
            node->fetched = true;
            AddShown(*node, *rec.SubProperty());
        }
        node->row = static_cast<int>(parent.children.size());
        parent.children.push_back(std::move(node));
    }
}

void TInspectorModel::Rebuild() {
    // The old nodes are freed between the two reset calls. Views and persistent indexes hold
    // pointers to them and must be told before they go.
    beginResetModel();
    FRoot = std::make_unique<Node>();
    AddShown(*FRoot, FManager.PropList());
    endResetModel();
}

// One dataChanged can only span siblings under a single parent, so every level sends its own. The
// walk visits existing nodes only and never fetches a row.
void TInspectorModel::RefreshBelow(const QModelIndex& parent) {
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    emit dataChanged(index(0, NameColumn, parent), index(rows - 1, ValueColumn, parent));
    for (int r = 0; r < rows; ++r)
        RefreshBelow(index(r, NameColumn, parent));
}

void TInspectorModel::RefreshValues() {
    RefreshBelow({});
}

// An invalid index means the root, as Qt's model convention has it. Every valid index carries its
// node's address, put there by createIndex.
TInspectorModel::Node* TInspectorModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : FRoot.get();
}

TuPropertyRec* TInspectorModel::Record(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->rec : nullptr;
}

// Searches the nodes by record address. A record that was filtered out, or that sits below a row
// not fetched yet, has no node and gives an invalid index.
QModelIndex TInspectorModel::IndexOf(const TuPropertyRec& record, int column) const {
    std::vector<const Node*> pending{FRoot.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children) {
            if (child->rec == &record)
                return createIndex(child->row, column, child.get());
            pending.push_back(child.get());
        }
    }
    return {};
}

designer::TuPresentation TInspectorModel::PresentationOf(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->presentation : designer::TuPresentation{};
}

QString TInspectorModel::DisplayName(const QModelIndex& index) const {
    return PresentationOf(index).displayName;
}

bool TInspectorModel::Expandable(const Node& node) const {
    // the font row edits through its dialog only
    return node.rec && node.rec->HasChild() && node.presentation.editor != TuEditorKind::Font;
}

// The text drawn in the value column. A check box row returns nothing because its state is drawn
// through CheckStateRole, and a selection whose values differ shows a blank.
QString TInspectorModel::ValueText(const Node& node) const {
    const designer::IProperty& prop = node.rec->Property();
    switch (node.presentation.editor) {
    case TuEditorKind::CheckBox:
        return {};
    case TuEditorKind::Font:
        return QStringLiteral("(字体)");
    default:
        break;
    }
    if (!prop.AllEqual())
        return {};
    const QString text = IsURLKind(prop) ? URLKindText(prop.GetValue()) : prop.GetValue();
    // One asterisk per character, so "abc" shows as "***". EditText leaves the mask out, since an
    // editor has to start from the real value.
    if (IsPasswordRow(node.presentation.displayName))
        return QString(text.size(), QLatin1Char('*'));
    return text;
}

QString TInspectorModel::EditText(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    if (!node->rec || !node->rec->Property().AllEqual())
        return {};
    const designer::IProperty& prop = node->rec->Property();
    return IsURLKind(prop) ? URLKindText(prop.GetValue()) : prop.GetValue();
}

QStringList TInspectorModel::ValueTexts(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    if (!node->rec)
        return {};
    const designer::IProperty& prop = node->rec->Property();
    if (IsURLKind(prop))
        return URLKindTexts();
    QStringList values;
    prop.GetValues([&values](const QString& v) { values << v; });
    return values;
}

void TInspectorModel::Warn(const QString& text) {
    if (FWarning)
        FWarning(text);
}

bool TInspectorModel::Apply(const QModelIndex& index, const QString& text) {
    TuPropertyRec* rec = Record(index);
    if (!rec)
        return false;
    designer::IProperty& prop = rec->Property();
    // The text is translated inside the callback, so an exception from URLKindFromText is reported
    // in the same way as one from SetValue.
    return Change([&] { prop.SetValue(IsURLKind(prop) ? URLKindFromText(text) : text); });
}

bool TInspectorModel::EditDialog(const QModelIndex& index) {
    TuPropertyRec* rec = Record(index);
    return rec && Change([rec] { rec->Property().Edit(); });
}

// Runs one edit and reports whether it was taken. On refusal the rows are refreshed before the
// warning, so the grid already shows the stored value while a message is open. Only exceptions
// derived from std::exception are caught, and editValueChanged is sent only after success.
bool TInspectorModel::Change(const std::function<void()>& change) {
    // a refused value shows what the editor said, and the rows show what is really stored
    try {
        change();
    } catch (const std::exception& e) {
        RefreshValues();
        Warn(QString::fromUtf8(e.what()));
        return false;
    }
    RefreshValues();
    emit editValueChanged();
    return true;
}

QModelIndex TInspectorModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    if (row < 0 || column < 0 || column > ValueColumn ||
        row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
}

// The parent's index is always in the name column, because children hang from that column alone.
// Top-level rows answer with an invalid index, which keeps the root out of the view's sight.
QModelIndex TInspectorModel::parent(const QModelIndex& child) const {
    const Node* node = NodeOf(child);
    if (!child.isValid() || node->parent == FRoot.get())
        return {};
    return createIndex(node->parent->row, NameColumn, node->parent);
}

int TInspectorModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != NameColumn)
        return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int TInspectorModel::columnCount(const QModelIndex&) const {
    return 2;
}

// Before fetching, this is a guess from Expandable, enough for the view to draw an expander.
// Afterwards the real children decide, so the expander goes away when the filter left none.
bool TInspectorModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return !FRoot->children.empty();
    if (parent.column() != NameColumn)
        return false;
    const Node* node = NodeOf(parent);
    return node->fetched ? !node->children.empty() : Expandable(*node);
}

bool TInspectorModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    return parent.isValid() && !node->fetched && Expandable(*node);
}

void TInspectorModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    Node* node = NodeOf(parent);
    // Marked before the records are opened, so a row that yields nothing is still done with and
    // canFetchMore turns false.
    node->fetched = true;
    node->rec->Expand();
    if (!node->rec->SubProperty())
        return;
    // The children are first built under a temporary node, because beginInsertRows needs their
    // number before the tree changes: three staged rows are announced as 0 to 2. Their row numbers
    // stay right after the move since the real node has no children yet.
    Node staged;
    AddShown(staged, *node->rec->SubProperty());
    if (staged.children.empty())
        return;
    beginInsertRows(parent, 0, static_cast<int>(staged.children.size()) - 1);
    for (auto& child : staged.children) {
        // The staged node dies with this call, so each child must point at its real parent. Deeper
        // descendants already point at heap nodes and need no change.
        child->parent = node;
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

QVariant TInspectorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node& node = *NodeOf(index);
    if (index.column() == NameColumn) {
        switch (role) {
        case Qt::DisplayRole:
            return node.presentation.displayName;
        case Qt::FontRole:
            if (HasBoldHeader(*node.rec)) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            // the platform's 0x000080, blue-green-red: a dark red
            return HasBoldHeader(*node.rec) ? QVariant(QColor(0x80, 0, 0)) : QVariant();
        default:
            return {};
        }
    }
    const designer::IProperty& prop = node.rec->Property();
    switch (role) {
    case Qt::DisplayRole:
        return ValueText(node);
    case Qt::EditRole:
        return EditText(index);
    case Qt::CheckStateRole:
        if (node.presentation.editor != TuEditorKind::CheckBox)
            return {};
        // Case is ignored, so "true" ticks the box as well; any other text leaves it clear.
        return prop.GetValue().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                   ? Qt::Checked
                   : Qt::Unchecked;
    case Qt::DecorationRole: {
        // The swatch is drawn from the stored integer rather than from the text. There is none
        // when the selected values differ, the getter fails or the value holds another type.
        if (node.presentation.editor != TuEditorKind::Color || !prop.AllEqual())
            return {};
        skin::Value value;
        const skin::Value* raw = Raw(prop, value);
        const auto* color = raw ? std::get_if<std::int64_t>(raw) : nullptr;
        return color ? QVariant(skin::types::ToQColor(*color)) : QVariant();
    }
    default:
        return {};
    }
}

bool TInspectorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ValueColumn)
        return false;
    // A tick takes the same path as typed text. Only Qt::Checked becomes "True"; any other state,
    // the partial one included, becomes "False".
    if (role == Qt::CheckStateRole)
        return Apply(index, value.toInt() == Qt::Checked ? QStringLiteral("True")
                                                         : QStringLiteral("False"));
    if (role == Qt::EditRole)
        return Apply(index, value.toString());
    return false;
}

Qt::ItemFlags TInspectorModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != ValueColumn)
        return flags;
    const Node& node = *NodeOf(index);
    // Returns without ItemIsEditable, so the view toggles the row and opens no editor on it.
    if (node.presentation.editor == TuEditorKind::CheckBox)
        return flags | Qt::ItemIsUserCheckable;
    // Font and picture rows change through their dialog, so they stay editable even where the
    // property is marked read-only for text.
    const bool dialog = node.presentation.editor == TuEditorKind::Font ||
                        node.presentation.editor == TuEditorKind::Picture;
    if (dialog || !node.rec->Property().GetAttributes().Has(TPropertyAttribute::paReadOnly))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TInspectorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? QStringLiteral("属性") : QStringLiteral("值");
}

} // namespace kelp::studio
