// Shared state keeps the first value stored for each type and lets any
// thread read it while other types are being stored.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "shell/state.hpp"

namespace {

struct Catalogue {
    std::string text;
};

// Each N makes a distinct type, so every manage call below adds a new entry instead of being
// ignored as a duplicate.
template <int N>
struct Tag {
    int value = N;
};

TEST(StateStore, KeepsTheFirstValuePerType) {
    shell::StateStore store;
    EXPECT_EQ(store.try_get<Catalogue>(), nullptr);
    // manage returns true only for a type with no stored value yet; the later Catalogue is refused
    // and "first" stays.
    EXPECT_TRUE(store.manage(Catalogue{"first"}));
    EXPECT_FALSE(store.manage(Catalogue{"second"}));
    EXPECT_TRUE(store.manage(std::string("other type")));
    ASSERT_NE(store.try_get<Catalogue>(), nullptr);
    EXPECT_EQ(store.try_get<Catalogue>()->text, "first");
    EXPECT_EQ(*store.try_get<std::string>(), "other type");
}

TEST(StateStore, ReadersSeeStoredValuesWhileOthersAreAdded) {
    shell::StateStore store;
    store.manage(Catalogue{"ready"});
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    // Four readers keep reading the stored Catalogue while the main thread adds three new types; a
    // null or changed reading counts as bad.
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop)
                if (!store.try_get<Catalogue>() || store.try_get<Catalogue>()->text != "ready") ++bad;
        });
    store.manage(Tag<1>{});
    store.manage(Tag<2>{});
    store.manage(Tag<3>{});
    // Stop is set only after all three stores, so the readers overlap them before they are joined.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(store.try_get<Tag<3>>()->value, 3);
}

}  // namespace
