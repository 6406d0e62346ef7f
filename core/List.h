// core/List.h — the doubly linked list of records behind name lists, instruction lists and
// curve lists. Positions are 1-based; every record is a counted block.
#pragma once

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/Memory.h"

namespace qor {

template <class T>
struct ListNode {
    ListNode* previous = nullptr;
    ListNode* next = nullptr;
    T payload;
};

// A handle on one record of the list (any of them), or on nothing when the list is empty.
// Every operation first walks back to the first record.
template <class T>
struct List {
    ListNode<T>* handle = nullptr;
};

template <class T>
[[nodiscard]] ListNode<T>* ListFirst(const List<T>& list) {
    ListNode<T>* node = list.handle;
    while (node != nullptr && node->previous != nullptr) node = node->previous;
    return node;
}

template <class T>
[[nodiscard]] ListNode<T>* ListLast(const List<T>& list) {
    ListNode<T>* node = list.handle;
    while (node != nullptr && node->next != nullptr) node = node->next;
    return node;
}

// Copies `record` into a new counted block linked after the last record; the handle is left on
// the first record. Returns the new record.
template <class T>
ListNode<T>* ListAppend(List<T>& list, const T& record) {
    void* block = AllocCounted(sizeof(ListNode<T>));
    auto* node = new (block) ListNode<T>{nullptr, nullptr, record};
    ListNode<T>* last = ListLast(list);
    node->previous = last;
    if (last != nullptr) last->next = node;
    list.handle = ListFirst(List<T>{node});
    return node;
}

// Unlinks and frees the record; a handle on it moves to its predecessor, else its successor.
template <class T>
void ListRemove(List<T>& list, ListNode<T>* node) {
    if (node == nullptr) return;
    if (list.handle == node) list.handle = node->previous != nullptr ? node->previous : node->next;
    if (node->previous != nullptr) node->previous->next = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    node->~ListNode<T>();
    FreeCounted(node, sizeof(ListNode<T>));
}

template <class T>
void ListFree(List<T>& list) {
    ListNode<T>* node = ListFirst(list);
    while (node != nullptr) {
        ListNode<T>* next = node->next;
        node->~ListNode<T>();
        FreeCounted(node, sizeof(ListNode<T>));
        node = next;
    }
    list.handle = nullptr;
}

// A list whose records are freed (ListFree) when its owner's scope ends. Move-only: a move
// hands the records over and leaves the source empty. Get() is the list to append to and pass
// on; it must not be freed by hand.
template <class T>
class OwnedList {
public:
    OwnedList() = default;
    ~OwnedList() { ListFree(list_); }
    OwnedList(OwnedList&& other) noexcept : list_(std::exchange(other.list_, List<T>{})) {}
    OwnedList& operator=(OwnedList&& other) noexcept {
        if (this != &other) {
            ListFree(list_);
            list_ = std::exchange(other.list_, List<T>{});
        }
        return *this;
    }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;

    [[nodiscard]] List<T>& Get() { return list_; }
    [[nodiscard]] const List<T>& Get() const { return list_; }

private:
    List<T> list_;
};

// The k-th record, or nullptr when k <= 0 or k exceeds the length.
template <class T>
[[nodiscard]] ListNode<T>* ListNth(const List<T>& list, int k) {
    if (k <= 0) return nullptr;
    ListNode<T>* node = ListFirst(list);
    for (int i = 1; node != nullptr && i < k; ++i) node = node->next;
    return node;
}

template <class T>
[[nodiscard]] int ListCount(const List<T>& list) {
    int count = 0;
    for (ListNode<T>* node = ListFirst(list); node != nullptr; node = node->next) ++count;
    return count;
}

// A list of names of at most 255 characters.
using NameList = List<std::string>;

// Position of the first name equal to `name` (exact, case-sensitive), 0 when there is none.
[[nodiscard]] inline int ListFind(const NameList& list, std::string_view name) {
    int position = 1;
    for (ListNode<std::string>* node = ListFirst(list); node != nullptr; node = node->next) {
        if (node->payload == name) return position;
        ++position;
    }
    return 0;
}

// Sum of the 16-bit point counts of records that carry one (curve records).
template <class T>
[[nodiscard]] long ListSumCounts(const List<T>& list) {
    long sum = 0;
    for (ListNode<T>* node = ListFirst(list); node != nullptr; node = node->next) {
        sum += static_cast<unsigned short>(node->payload.pointCount);
    }
    return sum;
}

}  // namespace qor
