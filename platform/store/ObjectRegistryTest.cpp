// The context's table of handed-out objects: lookups stay right through inserts, removals and growth
// whatever the key pattern, and references to objects that are gone are dropped when the table grows.
#include "platform/store/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

#include "platform/store/ManagedObject.h"

namespace store {
namespace {

// Checks every key of `expected` (and a few absent ones) against the table.
void expectSameContent(ObjectRegistry& registry,
                       const std::map<int64_t, std::shared_ptr<ManagedObject>>& expected,
                       const std::vector<int64_t>& absent) {
    ASSERT_EQ(registry.size(), expected.size());
    for (const auto& [key, object] : expected) {
        auto* ref = registry.find(key);
        ASSERT_NE(ref, nullptr) << "key " << key;
        EXPECT_EQ(ref->lock(), object) << "key " << key;
    }
    for (int64_t key : absent) {
        if (!expected.count(key)) {
            EXPECT_EQ(registry.find(key), nullptr) << "key " << key;
        }
    }
    size_t visited = 0;
    registry.forEach([&](int64_t key, const ObjectRegistry::Ref& ref) {
        ++visited;
        auto it = expected.find(key);
        ASSERT_NE(it, expected.end()) << "key " << key;
        EXPECT_EQ(ref.lock(), it->second);
    });
    EXPECT_EQ(visited, expected.size());
}

TEST(ObjectRegistryTest, MatchesAPlainMapThroughInsertsAndRemovals) {
    // Key patterns that stress probing: a run, a stride of the table sizes, and scattered keys including
    // the extremes (the smallest key is the table's own empty marker).
    const std::vector<std::pair<const char*, std::function<int64_t(int)>>> patterns = {
        {"run", [](int i) { return int64_t(i + 1); }},
        {"stride", [](int i) { return int64_t(i) * 1024 + 7; }},
        {"extremes",
         [](int i) {
             static const int64_t edge[] = {std::numeric_limits<int64_t>::min(),
                                            std::numeric_limits<int64_t>::max(), 0, -1, 1};
             return i < 5 ? edge[i] : int64_t(i) * 2654435761LL - 400000;
         }},
    };
    for (const auto& [name, keyOf] : patterns) {
        SCOPED_TRACE(name);
        ObjectRegistry registry;
        std::map<int64_t, std::shared_ptr<ManagedObject>> expected;
        std::vector<int64_t> keys;
        std::mt19937 random(42);
        for (int i = 0; i < 3000; ++i) {
            const int64_t key = keyOf(i);
            keys.push_back(key);
            auto object = std::make_shared<ManagedObject>();
            registry[key] = object;
            expected[key] = object;
            // Remove one in three of the keys seen so far, at random: removals in the middle of probe runs.
            if (i % 3 == 2) {
                const int64_t gone = keys[random() % keys.size()];
                registry.erase(gone);
                expected.erase(gone);
            }
        }
        expectSameContent(registry, expected, keys);
        // Registering a key again replaces its reference and adds no entry.
        auto replacement = std::make_shared<ManagedObject>();
        registry[keys.back()] = replacement;
        expected[keys.back()] = replacement;
        expectSameContent(registry, expected, keys);
        for (int64_t key : keys) {
            registry.erase(key);
            expected.erase(key);
        }
        expectSameContent(registry, expected, keys);
    }
}

TEST(ObjectRegistryTest, GrowingDropsReferencesToObjectsThatAreGone) {
    ObjectRegistry registry;
    auto kept = std::make_shared<ManagedObject>();
    registry[1] = kept;
    for (int64_t key = 2; key <= 1000; ++key)
        registry[key] = std::make_shared<ManagedObject>(); // gone at once
    // Growth ran several times on the way: what is left is the live object and the latest entries.
    EXPECT_LT(registry.size(), 200u);
    ASSERT_NE(registry.find(1), nullptr);
    EXPECT_EQ(registry.find(1)->lock(), kept);
    registry.clear();
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(registry.find(1), nullptr);
}

} // namespace
} // namespace store
