#include "studio/inspector/property_inspector.h"

#include "designer/custom_designer.h"
#include "studio/inspector/inspector_delegate.h"
#include "studio/inspector/inspector_model.h"
#include "studio/inspector/picture_property.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScopedValueRollback>

namespace kelp::studio {

TcxAdvRTTIInspector::TcxAdvRTTIInspector(designer::TCustomDesigner& host, QWidget* parent,
                                         const designer::TuPresentationRegistry& presentation)
    : QTreeView(parent)
    , FDesigner(&host)
    , FModel(std::make_unique<TInspectorModel>(FManager, presentation))
    , FDelegate(std::make_unique<TInspectorDelegate>(*FModel, host)) {
    setModel(FModel.get());
    setItemDelegate(FDelegate.get());
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    // the header is the split between names and values the operator drags
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    header()->resizeSection(TInspectorModel::NameColumn, 200);
    connect(header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == TInspectorModel::NameColumn && !FSizingNames)
            FNamesSplitKept = true;
    });

    FModel->SetWarning([this](const QString& text) { Warn(text); });
    connect(FModel.get(), &TInspectorModel::editValueChanged, this,
            &TcxAdvRTTIInspector::editValueChanged);
    FDelegate->SetEditorFilter([this](designer::IProperty& prop) {
        bool accept = true;
        if (FOnTernFilterProperty)
            FOnTernFilterProperty(*this, prop, accept);
        return accept;
    });
    // the manager remembers opened types, so the next selection opens them as well
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (designer::TuPropertyRec* rec = FModel->Record(index))
            rec->Expand();
        if (FModel->canFetchMore(index))
            FModel->fetchMore(index);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (designer::TuPropertyRec* rec = FModel->Record(index))
            rec->Collapse();
    });
    // the designer refreshes its manager too; these keep the grid right should it not
    connect(&host, &designer::TCustomDesigner::modified, this, [this] { Refresh(); });
    connect(&host.UndoStack(), &QUndoStack::indexChanged, this, [this] { Refresh(); });

    // the platform registered the skin's editors at start-up; we do it with the first grid
    RegisterSkinPropertyEditors(designer::TEditorRegistry::Default());
    // not the manager's active painter: keys on the design surface are the designer's, and
    // typing into the grid starts only when the grid has the focus
    FManager.SetPropPainter(this);
    host.SetPropertiesManager(&FManager);
}

TcxAdvRTTIInspector::~TcxAdvRTTIInspector() {
    if (FDesigner && FDesigner->PropertiesManager() == &FManager)
        FDesigner->SetPropertiesManager(nullptr);
    FManager.SetPropPainter(nullptr);
    // the view lets go of the model and delegate before they go
    setModel(nullptr);
    setItemDelegate(nullptr);
}

QStringList TcxAdvRTTIInspector::RowNames(const QModelIndex& parent) const {
    QStringList names;
    for (int r = 0; r < FModel->rowCount(parent); ++r)
        names << FModel->DisplayName(FModel->index(r, TInspectorModel::NameColumn, parent));
    return names;
}

// Looks at the direct children of parent only and compares names exactly, case included. Of two
// rows with the same name the first one wins.
QModelIndex TcxAdvRTTIInspector::ValueIndex(const QString& displayName,
                                            const QModelIndex& parent) const {
    for (int r = 0; r < FModel->rowCount(parent); ++r) {
        const QModelIndex name = FModel->index(r, TInspectorModel::NameColumn, parent);
        if (FModel->DisplayName(name) == displayName)
            return name.siblingAtColumn(TInspectorModel::ValueColumn);
    }
    return {};
}

// Finds top-level rows only and returns the text as drawn, so a password comes back masked. An
// unknown name gives an empty string.
QString TcxAdvRTTIInspector::RowValue(const QString& displayName) const {
    return FModel->data(ValueIndex(displayName), Qt::DisplayRole).toString();
}

void TcxAdvRTTIInspector::SetWarning(TInspectorWarning warning) {
    FWarning = std::move(warning);
}

void TcxAdvRTTIInspector::Warn(const QString& text) {
    if (FWarning)
        FWarning(text);
    else
        QMessageBox::warning(this, QApplication::applicationDisplayName(), text);
}

// A model reset makes the view forget which rows were open, so this opens them again from the
// records. A parent is opened before its children are visited. Each setExpanded also fires the
// expanded handler, which finds these rows fetched already.
void TcxAdvRTTIInspector::ExpandOpened(const QModelIndex& parent) {
    for (int r = 0; r < FModel->rowCount(parent); ++r) {
        const QModelIndex index = FModel->index(r, TInspectorModel::NameColumn, parent);
        const designer::TuPropertyRec* rec = FModel->Record(index);
        if (rec && rec->Expanded() && FModel->rowCount(index) > 0) {
            setExpanded(index, true);
            ExpandOpened(index);
        }
    }
}

void TcxAdvRTTIInspector::RebuildRows() {
    FModel->Rebuild();
    ExpandOpened({});
    // names as wide as they need, the rest to values, until the operator moves the split
    if (!FNamesSplitKept && FModel->rowCount() > 0) {
        const QScopedValueRollback sizing(FSizingNames, true);
        resizeColumnToContents(TInspectorModel::NameColumn);
    }
}

void TcxAdvRTTIInspector::Refresh() {
    FModel->RefreshValues();
}

// Makes the row with this path current, ignoring case. If the record has no row in the model,
// because it is filtered out or not yet fetched, the current row stays as it was.
void TcxAdvRTTIInspector::RestoreFocused(const QString& path, bool) {
    if (path.isEmpty())
        return;
    for (designer::TuPropertyRec* rec : FManager.Rows())
        if (rec->Path().compare(path, Qt::CaseInsensitive) == 0) {
            const QModelIndex index = FModel->IndexOf(*rec);
            if (index.isValid())
                selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
            return;
        }
}

void TcxAdvRTTIInspector::ModalEdit(QChar, QWidget*) {
    // the grid is never the active painter (see the constructor)
}

// Works from either column, since both cells of a row carry the same node. With no current row the
// result is null.
designer::TuPropertyRec* TcxAdvRTTIInspector::FocusedRecord() const {
    return FModel->Record(currentIndex());
}

} // namespace kelp::studio
