#pragma once

// SkinStudio's property grid: the selected components' properties under the Chinese names the
// skin presentation gives them, each edit one undoable edit of the designer.

#include "designer/presentation.h"
#include "designer/properties_manager.h"

#include <QPointer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace kelp::designer {
class TCustomDesigner;
}

namespace kelp::studio {

class TInspectorDelegate;
class TInspectorModel;
class TcxAdvRTTIInspector;

// Asked before a row gets its in-place editor; Accept false leaves the row without one.
using TOnFilterPropertyEvent = std::function<void(
    TcxAdvRTTIInspector& sender, designer::IProperty& propertyEditor, bool& accept)>;
// Shows the text of a refused value; tests read it instead of a modal box.
using TInspectorWarning = std::function<void(const QString& text)>;

class TcxAdvRTTIInspector : public QTreeView, private designer::IuRttiPainter {
    Q_OBJECT
public:
    // Attaches to designer at once and follows its selection until destroyed.
    explicit TcxAdvRTTIInspector(designer::TCustomDesigner& host, QWidget* parent = nullptr,
                                 const designer::TuPresentationRegistry& presentation =
                                     designer::TuPresentationRegistry::Default());
    ~TcxAdvRTTIInspector() override;

    designer::TuPropertiesManager& PropertiesManager() { return FManager; }
    TInspectorModel& Model() { return *FModel; }

    // The rows shown below parent, by display name, in order.
    QStringList RowNames(const QModelIndex& parent = {}) const;
    // The value cell of the first row below parent shown as displayName; invalid when none.
    QModelIndex ValueIndex(const QString& displayName, const QModelIndex& parent = {}) const;
    // The value text a row shows.
    QString RowValue(const QString& displayName) const;

    // Empty: a warning message box.
    void SetWarning(TInspectorWarning warning);

    TOnFilterPropertyEvent FOnTernFilterProperty;

signals:
    // An edit made in the grid was taken; the host marks its document changed.
    void editValueChanged();

private:
    // IuRttiPainter
    void RebuildRows() override;
    void Refresh() override;
    void RestoreFocused(const QString& path, bool sameClass) override;
    void ModalEdit(QChar key, QWidget* returnWindow) override;
    designer::TuPropertyRec* FocusedRecord() const override;

    void ExpandOpened(const QModelIndex& parent);
    void Warn(const QString& text);

    designer::TuPropertiesManager FManager;
    QPointer<designer::TCustomDesigner> FDesigner;
    std::unique_ptr<TInspectorModel> FModel;
    std::unique_ptr<TInspectorDelegate> FDelegate;
    TInspectorWarning FWarning;
    bool FSizingNames = false;    // the grid itself sizes the name column
    bool FNamesSplitKept = false; // the operator has moved the split
};

} // namespace kelp::studio
