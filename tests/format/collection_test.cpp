// Views bound to the server-list collections follow names and icons; TGList's lock.

#include "base/glist.h"
#include "format/serverlist/server_collections.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace kelp {
namespace {

// A tree that remembers every node it ever made, deleted ones included.
struct FakeNode final : ITreeNode {
    std::string text;
    // -100 shows an icon that was never set, as none of the tests expects that number.
    int image = -100, selected = -100;
    TuCollectionItem* data = nullptr;
    bool deleted = false;
    std::vector<FakeNode*> children;
    // Points to the list in FakeTree that owns all nodes; AddChild needs it, so Root and AddChild
    // set it on every node they make. The pointers in children own nothing.
    std::vector<std::unique_ptr<FakeNode>>* store = nullptr;

    void SetText(std::string_view t) override { text = t; }
    void SetImages(int i, int s) override {
        image = i;
        selected = s;
    }
    ITreeNode* AddChild(std::string_view t, TuCollectionItem* d) override {
        // Growing the vector moves only the unique_ptrs, so node pointers handed out earlier stay
        // valid.
        store->push_back(std::make_unique<FakeNode>());
        FakeNode* child = store->back().get();
        child->text = t;
        child->data = d;
        child->store = store;
        children.push_back(child);
        return child;
    }
    // Only marks the node, so a test can still inspect it afterwards. Direct children are marked
    // along with it, as a tree removes them with their parent; an item that then deletes its own
    // child node again is caught by the check.
    void Delete() override {
        EXPECT_FALSE(deleted) << "deleted twice";
        deleted = true;
        for (FakeNode* child : children)
            child->deleted = true;
    }
};

struct FakeTree {
    std::vector<std::unique_ptr<FakeNode>> nodes;
    FakeNode* Root() {
        nodes.push_back(std::make_unique<FakeNode>());
        nodes.back()->store = &nodes;
        return nodes.back().get();
    }
};

struct FakeRow final : IListItem {
    std::string caption;
    int image = -100;
    TuCollectionItem* data = nullptr;
    void SetCaption(std::string_view c) override { caption = c; }
    void SetImageIndex(int i) override { image = i; }
    void SetData(TuCollectionItem* d) override { data = d; }
};

struct FakeList final : IListView {
    std::vector<std::unique_ptr<FakeRow>> rows;
    // Keeps the order of the calls, so a test can see that all rows were added inside a single
    // update.
    std::vector<std::string> calls;
    void BeginUpdate() override { calls.push_back("begin"); }
    void EndUpdate() override { calls.push_back("end"); }
    IListItem* AddItem() override {
        calls.push_back("add");
        rows.push_back(std::make_unique<FakeRow>());
        return rows.back().get();
    }
};

TEST(CollectionViews, ItemsFollowTheirNodeAndRow) {
    FakeTree tree;
    FakeNode* first = tree.Root();
    // Declared after the tree and so destroyed before it: the item's destructor deletes its bound
    // node, which must still exist then.
    TServerItem item;
    item.SetNode(first);
    EXPECT_EQ(first->image, 8);
    EXPECT_EQ(first->selected, 8);

    FakeRow row;
    item.SetName("一区");
    // Binding brings the row up to date at once with name, icon and item pointer; later changes
    // follow through the setters.
    item.SetListItem(&row);
    EXPECT_EQ(row.caption, "一区");
    EXPECT_EQ(row.image, 8);
    EXPECT_EQ(row.data, &item);

    item.SetName("二区");
    // The qualified call is needed because TServerItem has a SetImageIndex of its own that hides
    // the one for the view icon.
    item.TuCollectionItem::SetImageIndex(3);
    EXPECT_EQ(first->text, "二区");
    EXPECT_EQ(row.caption, "二区");
    EXPECT_EQ(first->image, 3);
    EXPECT_EQ(first->selected, 3);
    EXPECT_EQ(row.image, 3);
    item.SetImageIndex(5); // the server's own icon is no view icon
    EXPECT_EQ(first->image, 3);

    TServerItem source;
    source.SetName("三区");
    source.SetEnable(false);
    source.SetHost("h");
    // Assign takes over name and enabled state but not the host, and keeps the item's own node and
    // row, which show the new name.
    item.Assign(source);
    EXPECT_EQ(item.Name(), "三区");
    EXPECT_FALSE(item.Enable());
    EXPECT_EQ(item.Host(), "");
    EXPECT_EQ(first->text, "三区");
    EXPECT_EQ(row.caption, "三区");

    // Rebinding deletes the node bound before; binding the same node again does not.
    item.SetNode(first);
    EXPECT_FALSE(first->deleted);
    FakeNode* second = tree.Root();
    item.SetNode(second);
    EXPECT_TRUE(first->deleted);
    // The icon set earlier stays with the item and is given to the new node in place of the
    // initial 8.
    EXPECT_EQ(second->image, 3);
    {
        TServerItem gone;
        gone.SetNode(tree.Root());
    }
    EXPECT_TRUE(tree.nodes.back()->deleted);
}

TEST(CollectionViews, CollectionsMirrorTheirItemsUnderTheirNode) {
    FakeTree tree;
    TServerList list(nullptr);
    list.Add().SetName("a");
    list.Add().SetName("b");
    FakeNode* root = tree.Root();
    // Binding a filled list creates a child node for each item already in it; items added later
    // get theirs in Add.
    list.SetNode(root);
    EXPECT_EQ(root->image, 7);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[1]->text, "b");
    EXPECT_EQ(root->children[1]->data, &list[1]);
    EXPECT_EQ(list[1].Node(), root->children[1]);
    EXPECT_EQ(root->children[1]->image, 8);

    TServerItem& added = list.Add();
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(added.Node(), root->children[2]);
    added.SetName("c");
    EXPECT_EQ(root->children[2]->text, "c");

    // Removes only the deleted item's node, and the former second item moves to index 0.
    list.Delete(0);
    EXPECT_TRUE(root->children[0]->deleted);
    EXPECT_FALSE(root->children[1]->deleted);

    // Deleting the root takes the child nodes along, so the items must forget theirs; a pointer
    // left behind would lead to a second deletion.
    list.SetNode(nullptr);
    EXPECT_TRUE(root->deleted);
    EXPECT_EQ(list.Node(), nullptr);
    EXPECT_EQ(list[0].Node(), nullptr);

    // Without FillToTreeView the node gets its images and no children.
    list.SetFillToTreeView(false);
    FakeNode* bare = tree.Root();
    list.SetNode(bare);
    // Added after the node was bound, so this covers the path through Add as well as the filling
    // in SetNode.
    list.Add();
    EXPECT_TRUE(bare->children.empty());
    EXPECT_EQ(bare->image, 7);
}

TEST(CollectionViews, ListViewsGetOneBoundRowPerItemInOneUpdate) {
    TUpdateItems items(nullptr);
    items.Add().SetName("x");
    items.Add().SetName("y");
    FakeList view;
    items.SetListItems(view);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "add", "add", "end"}));
    EXPECT_EQ(view.rows[1]->caption, "y");
    EXPECT_EQ(view.rows[1]->data, &items[1]);
    EXPECT_EQ(items[0].ListItem(), view.rows[0].get());
    // With two items, index 2 is the first one past the end.
    EXPECT_THROW(items.GetItem(2), FormatError);
    EXPECT_THROW(items.Delete(-1), FormatError);
}

TEST(GList, HoldersBracketAccessWithItsLock) {
    TGList list;
    int value = 1;
    list.Lock();
    list.Add(&value);
    // The attempt runs on another thread, because the test is about keeping others out while this
    // one holds the lock. get() waits for the result, so capturing by reference is sound.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return list.TryLock(); }).get());
    list.UnLock();
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    const bool locked = list.TryLock();
                    // The thread that took the lock has to release it itself before it ends.
                    if (locked)
                        list.UnLock();
                    return locked;
                }).get());
    EXPECT_EQ(list[0], &value);
}

} // namespace
} // namespace kelp
