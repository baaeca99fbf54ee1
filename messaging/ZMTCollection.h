#pragma once
// An ordered collection that owns its items: add, item by index (nullptr for a bad index), delete.

#include <exception>
#include <memory>
#include <vector>

namespace zmt {

// Runs a search or change of the collections and gives Failed in place of its answer when it
// throws, after telling Reported of the failure: a look-up that fails finds nothing.
template <class Result, class LookUp, class Reported>
Result LookUpOr(Result Failed, LookUp&& lookUp, Reported&& reported)
{
    try {
        return lookUp();
    } catch (const std::exception& e) {
        reported(e);
        return Failed;
    }
}

template <class Result, class LookUp>
Result LookUpOr(Result Failed, LookUp&& lookUp)
{
    return LookUpOr(Failed, lookUp, [](const std::exception&) {});
}

template <class Item>
class TZMTOwnedCollection {
public:
    TZMTOwnedCollection() = default;
    TZMTOwnedCollection(const TZMTOwnedCollection&) = delete;
    TZMTOwnedCollection& operator=(const TZMTOwnedCollection&) = delete;
    virtual ~TZMTOwnedCollection() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    Item* GetItem(int Index) const { return ValidIndex(Index) ? items_[Index].get() : nullptr; }
    int IndexOf(const Item* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (items_[i].get() == item) return i;
        return -1;
    }
    void Delete(int Index)
    {
        if (!ValidIndex(Index)) return;
        BeforeDelete(*items_[Index]);
        // Out of the list before it is freed: a destructor that looks the collection up finds
        // only whole items.
        std::unique_ptr<Item> doomed = std::move(items_[Index]);
        items_.erase(items_.begin() + Index);
        Changed();
    }
    void Remove(const Item* item) { Delete(IndexOf(item)); }
    void Clear()
    {
        // Items freed last first, so an item's destructor still sees the ones before it.
        while (!items_.empty()) Delete(Count() - 1);
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    // Runs while the item is still in the collection, just before it is taken out and freed.
    virtual void BeforeDelete(Item& item) { (void)item; }
    // Runs after an item came or went.
    virtual void Changed() {}

    Item* Append(std::unique_ptr<Item> item)
    {
        items_.push_back(std::move(item));
        Changed();
        return items_.back().get();
    }
    bool ValidIndex(int Index) const { return Index >= 0 && Index < Count(); }

private:
    std::vector<std::unique_ptr<Item>> items_;
};

} // namespace zmt
