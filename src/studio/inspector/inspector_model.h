#pragma once

// The inspector's rows as a two-column tree (display name, value) over the properties
// manager's records. Only rows whose display name passes the skin row filter are shown.

#include "designer/presentation.h"
#include "designer/properties_manager.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace kelp::studio {

class TInspectorModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn, ValueColumn };
    // Told the text of every refused value.
    using TWarning = std::function<void(const QString& text)>;

    TInspectorModel(designer::TuPropertiesManager& manager,
                    const designer::TuPresentationRegistry& presentation,
                    QObject* parent = nullptr);
    ~TInspectorModel() override;

    // Takes the manager's records anew; every index is invalid afterwards.
    void Rebuild();
    // The values may have changed; the rows have not.
    void RefreshValues();
    void SetWarning(TWarning warning) { FWarning = std::move(warning); }

    designer::TuPropertyRec* Record(const QModelIndex& index) const;
    QModelIndex IndexOf(const designer::TuPropertyRec& record, int column = NameColumn) const;
    designer::TuPresentation PresentationOf(const QModelIndex& index) const;
    QString DisplayName(const QModelIndex& index) const;
    // The text an editor starts from: the value as shown, unmasked.
    QString EditText(const QModelIndex& index) const;
    // The values a value list offers, as shown.
    QStringList ValueTexts(const QModelIndex& index) const;
    // Sets the row's value from text as one edit; false when the editor refused it.
    bool Apply(const QModelIndex& index, const QString& text);
    // The row's dialog; false when it raised.
    bool EditDialog(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // An edit made through the inspector was taken.
    void editValueChanged();

private:
    bool Change(const std::function<void()>& change);
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    void AddShown(Node& parent, const designer::TuPropertyList& list);
    bool Expandable(const Node& node) const;
    QString ValueText(const Node& node) const;
    void RefreshBelow(const QModelIndex& parent);
    void Warn(const QString& text);

    designer::TuPropertiesManager& FManager;
    const designer::TuPresentationRegistry& FPresentation;
    std::unique_ptr<Node> FRoot;
    TWarning FWarning;
};

} // namespace kelp::studio
