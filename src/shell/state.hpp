#pragma once
// Shared application state: one value per type, stored once, read from any
// thread without a lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>

namespace shell {

class StateStore {
public:
    StateStore() = default;
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;
    ~StateStore();

    // Stores `value` under its type. Returns false, and keeps the value stored
    // first, when a value of that type is already there.
    template <class T>
    bool manage(T value) {
        auto holder = std::make_unique<Holder<T>>(std::move(value));
        return insert(typeid(T), std::move(holder));
    }

    // The stored value of type T, or nullptr when none has been stored.
    template <class T>
    const T* try_get() const {
        const Node* node = find(typeid(T));
        return node ? &static_cast<const Holder<T>&>(*node->value).value : nullptr;
    }

private:
    struct Erased {
        virtual ~Erased() = default;
    };
    template <class T>
    struct Holder final : Erased {
        explicit Holder(T v) : value(std::move(v)) {}
        const T value;
    };
    // Nodes are prepended and never removed while the store lives, so a
    // reader that loads the head with acquire sees complete nodes only.
    struct Node {
        std::type_index type;
        std::unique_ptr<Erased> value;
        Node* next;
    };

    bool insert(std::type_index type, std::unique_ptr<Erased> value);
    const Node* find(std::type_index type) const;

    std::atomic<Node*> head_{nullptr};
    std::mutex write_mutex_;
};

}  // namespace shell
