#include "studio/component_list.h"

#include "designer/custom_designer.h"
#include "skin/component.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kelp::studio {
namespace {

constexpr int kComponentRole = Qt::UserRole;
constexpr int kClassRole = Qt::UserRole + 1;
constexpr int kNameLeft = 2;
constexpr int kClassGap = 12;
const QColor kGrey(0x80, 0x80, 0x80);

QString ClassNameOf(const QObject& component) {
    if (const skin::TuComponent* c = skin::AsComponent(&component))
        return QString::fromStdString(c->Class().name);
    return QString::fromLatin1(component.metaObject()->className());
}

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

// The name in bold, then the class; the class is grey unless the entry is the current one.
void DrawEntry(QPainter& painter, const QRect& rect, const QFont& font, const QPalette& palette,
               const QString& name, const QString& className, bool current) {
    const QColor text = palette.color(current ? QPalette::HighlightedText : QPalette::Text);
    const QFont bold = Bold(font);
    QRect area = rect.adjusted(kNameLeft, 0, 0, 0);
    painter.setFont(bold);
    painter.setPen(text);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    area.setLeft(area.left() + QFontMetrics(bold).horizontalAdvance(name) + kClassGap);
    painter.setFont(font);
    painter.setPen(current ? text : kGrey);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, className);
}

class TComponentListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool current = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          option.palette.color(current ? QPalette::Highlight : QPalette::Base));
        DrawEntry(*painter, option.rect, option.font, option.palette,
                  index.data(Qt::DisplayRole).toString(), index.data(kClassRole).toString(),
                  current);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics bold(Bold(option.font));
        const QFontMetrics plain(option.font);
        const int width =
            kNameLeft + bold.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + kClassGap +
            plain.horizontalAdvance(index.data(kClassRole).toString()) + kNameLeft;
        return {width, std::max(bold.height(), plain.height()) + 4};
    }
};

} // namespace

TuComponentList::TuComponentList(QWidget* parent)
    : QComboBox(parent) {
    setItemDelegate(new TComponentListDelegate(this)); // owned by the list
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // only the operator's choice selects; the list's own moves do not
    connect(this, &QComboBox::activated, this, [this](int index) { Picked(index); });
}

TuComponentList::~TuComponentList() {
    if (FDesigner)
        FDesigner->UnRegisterComponentsMonitor(*this);
}

void TuComponentList::SetDesigner(designer::TCustomDesigner* designer) {
    if (designer == FDesigner)
        return;
    if (FDesigner) {
        FDesigner->UnRegisterComponentsMonitor(*this);
        disconnect(FDesigner, nullptr, this, nullptr);
    }
    ClearComponents();
    FDesigner = designer;
    if (!designer)
        return;
    LoadComponents();
    designer->RegisterComponentsMonitor(*this);
    connect(designer, &designer::TCustomDesigner::componentNameChanged, this,
            [this](QObject* component) { Renamed(component); });
    // another form under design is another list
    connect(designer, &designer::TCustomDesigner::beginDesign, this, [this] {
        ClearComponents();
        LoadComponents();
    });
    connect(designer, &designer::TCustomDesigner::quitDesign, this, [this] { ClearComponents(); });
    // a change of stacking is a change of the order a saved skin lists them in
    connect(designer, &designer::TCustomDesigner::modified, this, [this] { FollowFormOrder(); });
}

void TuComponentList::ClearComponents() {
    for (int i = 0; i < count(); ++i)
        if (QObject* component = ComponentAt(i))
            disconnect(component, &QObject::destroyed, this, nullptr);
    const QScopedValueRollback changing(FChanged, true);
    clear();
    FListed.clear();
}

void TuComponentList::LoadComponents() {
    if (!FDesigner)
        return;
    QObject* root = FDesigner->GetRoot();
    if (!root)
        return;
    const QScopedValueRollback changing(FChanged, true);
    Append(root);
    // in the form's order already: each goes last
    for (QObject* child : root->findChildren<QObject*>())
        if (skin::AsComponent(child))
            Append(child, true);
    setCurrentIndex(FDesigner->SelectionCount() == 1 ? IndexOf(FDesigner->GetSelection(0)) : -1);
}

int TuComponentList::IndexOf(const QObject* component) const {
    if (!component)
        return -1;
    for (int i = 0; i < count(); ++i)
        if (itemData(i, kComponentRole).value<QObject*>() == component)
            return i;
    return -1;
}

QObject* TuComponentList::ComponentAt(int index) const {
    return itemData(index, kComponentRole).value<QObject*>();
}

void TuComponentList::Append(QObject* component, bool atEnd) {
    if (!component || FListed.contains(component))
        return;
    const QScopedValueRollback changing(FChanged, true);
    const int place = atEnd ? count() : PlaceOf(*component);
    FListed.insert(component);
    insertItem(place, component->objectName(), QVariant::fromValue(component));
    setItemData(place, ClassNameOf(*component), kClassRole);
    // an entry never outlives its component, whoever frees it
    connect(component, &QObject::destroyed, this, [this](QObject* gone) { Forget(gone); });
}

void TuComponentList::FollowFormOrder() {
    QObject* root = FDesigner ? FDesigner->GetRoot() : nullptr;
    if (!root || count() == 0)
        return;
    int next = 1;
    for (QObject* child : root->findChildren<QObject*>()) {
        if (!FListed.contains(child))
            continue;
        if (ComponentAt(next) != child) {
            ClearComponents();
            LoadComponents();
            return;
        }
        ++next;
    }
}

int TuComponentList::PlaceOf(const QObject& component) const {
    // the form's own order, which is the order a saved skin lists them in
    QObject* root = FDesigner ? FDesigner->GetRoot() : nullptr;
    if (!root || &component == root)
        return count();
    int place = FListed.contains(root) ? 1 : 0;
    for (QObject* child : root->findChildren<QObject*>()) {
        if (child == &component)
            return place;
        place += FListed.contains(child) ? 1 : 0;
    }
    return count();
}

void TuComponentList::Forget(QObject* component) {
    if (!FListed.remove(component))
        return;
    const int index = IndexOf(component);
    if (index < 0)
        return;
    const QScopedValueRollback changing(FChanged, true);
    removeItem(index);
}

void TuComponentList::ComponentInserted(QObject* component) {
    Append(component);
}

void TuComponentList::ComponentDeleted(QObject* component) {
    if (component)
        disconnect(component, &QObject::destroyed, this, nullptr);
    Forget(component);
}

void TuComponentList::ComponentSelected(QObject* component) {
    const QScopedValueRollback changing(FChanged, true);
    setCurrentIndex(IndexOf(component));
}

void TuComponentList::Renamed(QObject* component) {
    if (const int index = IndexOf(component); index >= 0) {
        setItemText(index, component->objectName());
        update();
    }
}

void TuComponentList::Picked(int index) {
    if (FChanged || !FDesigner)
        return;
    if (QObject* component = ComponentAt(index))
        FDesigner->Select({component});
}

void TuComponentList::keyPressEvent(QKeyEvent* event) {
    if (!FDesigner || event->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!ctrl && event->key() == Qt::Key_Delete)
        FDesigner->Delete();
    else if (ctrl && event->key() == Qt::Key_C)
        FDesigner->Copy();
    else if (ctrl && event->key() == Qt::Key_X)
        FDesigner->Cut();
    else if (ctrl && event->key() == Qt::Key_V)
        FDesigner->Paste();
    else
        QComboBox::keyPressEvent(event);
}

void TuComponentList::paintEvent(QPaintEvent*) {
    // the frame and button as the style draws them, the entry as the drop-down does
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const int index = currentIndex();
    if (index < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setClipRect(field);
    DrawEntry(painter, field, font(), palette(), itemText(index),
              itemData(index, kClassRole).toString(), false);
}

} // namespace kelp::studio
