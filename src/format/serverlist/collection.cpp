/*
 * Keeps named items and their collection in step with an editor's tree nodes and list rows.
 * Setters return early on an unchanged value, otherwise store it and then push it to whatever is
 * bound. Items delete their tree node when it is replaced or when they are destroyed, but list
 * rows are only pointed at, never deleted here. The collection owns its items and hangs their
 * nodes below its own.
 */
#include "format/serverlist/collection.h"

#include "base/format_error.h"

namespace kelp {

TuCollectionItem::~TuCollectionItem() {
    if (FNode)
        FNode->Delete();
}

std::span<const PropertyInfo> TuCollectionItem::StoredProperties() const {
    static const PropertyInfo kProperties[] = {
        props::String<TuCollectionItem, &TuCollectionItem::Name, &TuCollectionItem::SetName>(
            "Name"),
    };
    return kProperties;
}

void TuCollectionItem::SetName(std::string_view Value) {
    if (Value == FName)
        return;
    FName = Value;
    if (FNode)
        FNode->SetText(FName);
    if (FListItem)
        FListItem->SetCaption(FName);
}

void TuCollectionItem::SetImageIndex(int Value) {
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    if (FNode)
        FNode->SetImages(FImageIndex, FImageIndex);
    if (FListItem)
        FListItem->SetImageIndex(FImageIndex);
}

// Rebinding the same node keeps it and only refreshes its images. The text is not set here,
// because BindChild passes the name when it creates the node.
void TuCollectionItem::SetNode(ITreeNode* Value) {
    if (Value != FNode && FNode)
        FNode->Delete();
    FNode = Value;
    if (FNode)
        FNode->SetImages(FImageIndex, FImageIndex);
}

void TuCollectionItem::SetListItem(IListItem* Value) {
    FListItem = Value;
    if (FListItem) {
        FListItem->SetCaption(FName);
        FListItem->SetImageIndex(FImageIndex);
        FListItem->SetData(this);
    }
}

// The icon and both bindings stay those of this item; only the views' text is refreshed.
void TuCollectionItem::Assign(const TuCollectionItem& Source) {
    FName = Source.FName;
    FEnable = Source.FEnable;
    if (FNode)
        FNode->SetText(FName);
    if (FListItem)
        FListItem->SetCaption(FName);
}

TuCollection::TuCollection(TPersistent* AOwner)
    : FOwner(AOwner) {}

TuCollection::~TuCollection() = default;

TuCollectionItem& TuCollection::Add() {
    FItems.push_back(NewItem());
    // The reference points at the heap object, so it stays valid when FItems grows.
    TuCollectionItem& item = *FItems.back();
    if (FFillToTreeView && FNode)
        BindChild(item);
    return item;
}

TuCollectionItem& TuCollection::GetItem(int Index) const {
    if (Index < 0 || Index >= Count())
        throw FormatError("list index out of bounds (" + std::to_string(Index) + ")");
    return *FItems[static_cast<std::size_t>(Index)];
}

void TuCollection::Delete(int Index) {
    // Called for its range check alone: it throws before erase could see a bad iterator.
    GetItem(Index);
    FItems.erase(FItems.begin() + Index);
}

void TuCollection::Clear() {
    // Taken out first, so an item's node deletion never sees a half-emptied collection.
    auto items = std::move(FItems);
    FItems.clear();
}

void TuCollection::SetImageIndex(int Value) {
    FImageIndex = Value;
    if (FNode)
        FNode->SetImages(FImageIndex, FImageIndex);
}

void TuCollection::SetNode(ITreeNode* Value) {
    if (Value) {
        FNode = Value;
        FNode->SetImages(FImageIndex, FImageIndex);
        if (FFillToTreeView)
            for (const auto& item : FItems)
                BindChild(*item);
        return;
    }
    // Items drop their nodes while the parent node still exists, so none keeps a pointer below a
    // deleted parent.
    for (const auto& item : FItems)
        item->SetNode(nullptr);
    if (FNode)
        FNode->Delete();
    FNode = nullptr;
}

void TuCollection::SetListItems(IListView& View) {
    // EndUpdate runs from the destructor, so the view leaves its update state even when adding a
    // row throws.
    struct UpdateBracket {
        IListView& view;
        explicit UpdateBracket(IListView& v)
            : view(v) {
            view.BeginUpdate();
        }
        ~UpdateBracket() { view.EndUpdate(); }
    } bracket(View);
    for (const auto& item : FItems)
        item->SetListItem(View.AddItem());
}

void TuCollection::BindChild(TuCollectionItem& item) {
    item.SetNode(FNode->AddChild(item.Name(), &item));
}

} // namespace kelp
