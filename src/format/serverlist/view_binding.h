#pragma once

// What the document model needs from a tree or list view that mirrors it. The model holds no
// view: an editor binds nodes and rows to items and collections, and the model keeps their
// captions and icons in step. A Qt view implements these with a few lines each.

#include <string_view>

namespace kelp {

class TuCollectionItem;

// A node of a tree view. The view owns its nodes; the model deletes only nodes it was bound to.
class ITreeNode {
public:
    virtual void SetText(std::string_view text) = 0;
    virtual void SetImages(int imageIndex, int selectedIndex) = 0;
    // A new last child, owned by the view, carrying the item as its data.
    virtual ITreeNode* AddChild(std::string_view text, TuCollectionItem* data) = 0;
    // Removes the node and its children from the view; the pointer is dead afterwards.
    virtual void Delete() = 0;

protected:
    ~ITreeNode() = default;
};

// A row of a list view.
class IListItem {
public:
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void SetImageIndex(int imageIndex) = 0;
    virtual void SetData(TuCollectionItem* data) = 0;

protected:
    ~IListItem() = default;
};

class IListView {
public:
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // A new last row, owned by the view.
    virtual IListItem* AddItem() = 0;

protected:
    ~IListView() = default;
};

} // namespace kelp
