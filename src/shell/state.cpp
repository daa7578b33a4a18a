/*
 * Keeps one immutable value per type in a prepend-only list: writers take the mutex and publish
 * with a release store, readers walk from an acquire load.
 */
#include "shell/state.hpp"

namespace shell {

StateStore::~StateStore() {
    Node* node = head_.load(std::memory_order_acquire);
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

bool StateStore::insert(std::type_index type, std::unique_ptr<Erased> value) {
    std::lock_guard lock(write_mutex_);
    // The duplicate check runs under the lock, so racing inserts of one type cannot both add a
    // node.
    if (find(type)) return false;
    auto* node = new Node{type, std::move(value), head_.load(std::memory_order_relaxed)};
    head_.store(node, std::memory_order_release);
    return true;
}

const StateStore::Node* StateStore::find(std::type_index type) const {
    for (const Node* node = head_.load(std::memory_order_acquire); node; node = node->next)
        if (node->type == type) return node;
    return nullptr;
}

}  // namespace shell
