#pragma once

// Base classes of the server-list collections. Items and collections keep any tree node or
// list row bound to them in step with their names and icons, so an editor's views follow the
// model without the model knowing the views.

#include "format/serverlist/persistent.h"
#include "format/serverlist/view_binding.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

class TuCollectionItem : public TPersistent {
public:
    TuCollectionItem() = default;
    // Deletes the bound tree node. A bound list row is left alone: the view may be gone.
    ~TuCollectionItem() override;
    TuCollectionItem(const TuCollectionItem&) = delete;
    TuCollectionItem& operator=(const TuCollectionItem&) = delete;

    // The element name writers give the item.
    virtual std::string_view ClassName() const = 0;
    // Name only; subclasses that store Enable list it themselves.
    std::span<const PropertyInfo> StoredProperties() const override;

    const std::string& Name() const { return FName; }
    void SetName(std::string_view Value);
    bool Enable() const { return FEnable; }
    void SetEnable(bool Value) { FEnable = Value; }
    // The icon in an editor's tree or list view.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);

    ITreeNode* Node() const { return FNode; }
    // Deletes the node bound before (binding null just deletes it), then sets the new node's
    // images.
    void SetNode(ITreeNode* Value);
    IListItem* ListItem() const { return FListItem; }
    // Sets the row's caption, image and data.
    void SetListItem(IListItem* Value);

    // Copies Name and Enable and refreshes the bound node's text and row's caption.
    virtual void Assign(const TuCollectionItem& Source);
    // Hooks for editors; nothing here.
    virtual void LoadDefault() {}
    virtual void SetListItems(IListView& /*view*/) {}
    virtual bool CanFillView() const { return false; }

private:
    ITreeNode* FNode = nullptr;
    int FImageIndex = 8;
    IListItem* FListItem = nullptr;
    bool FEnable = true;
    std::string FName;
};

class TuCollection {
public:
    explicit TuCollection(TPersistent* AOwner);
    virtual ~TuCollection();
    TuCollection(const TuCollection&) = delete;
    TuCollection& operator=(const TuCollection&) = delete;

    // The text of a stored collection is this name in parentheses.
    virtual std::string_view ClassName() const = 0;

    int Count() const { return static_cast<int>(FItems.size()); }
    // A new last item; mirrored under the bound node when FillToTreeView is set.
    TuCollectionItem& Add();
    // Index out of range is a FormatError.
    TuCollectionItem& GetItem(int Index) const;
    void Delete(int Index);
    void Clear();

    TPersistent* Owner() const { return FOwner; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool FillToTreeView() const { return FFillToTreeView; }
    void SetFillToTreeView(bool Value) { FFillToTreeView = Value; }

    ITreeNode* Node() const { return FNode; }
    // A node: its images from ImageIndex and, with FillToTreeView, one bound child per item.
    // Null: every item unbound (their nodes deleted) and the collection's own node deleted.
    void SetNode(ITreeNode* Value);
    // Appends one row per item to the view, each bound to its item. A view that shows another
    // collection first empties itself and unbinds the rows it held.
    void SetListItems(IListView& View);

protected:
    virtual std::unique_ptr<TuCollectionItem> NewItem() const = 0;

private:
    void BindChild(TuCollectionItem& item);

    std::vector<std::unique_ptr<TuCollectionItem>> FItems;
    int FImageIndex = 7;
    TPersistent* FOwner;
    ITreeNode* FNode = nullptr;
    bool FFillToTreeView = true;
};

// A collection of one item class, with typed access.
template <class Item> class TuTypedCollection : public TuCollection {
public:
    using TuCollection::TuCollection;

    Item& Add() { return static_cast<Item&>(TuCollection::Add()); }
    Item& GetItem(int Index) const { return static_cast<Item&>(TuCollection::GetItem(Index)); }
    Item& operator[](int Index) const { return GetItem(Index); }

protected:
    std::unique_ptr<TuCollectionItem> NewItem() const override { return std::make_unique<Item>(); }
};

} // namespace kelp
