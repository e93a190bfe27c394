#include "platform/core/SharedSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the instances of a test did, in order ("made A", "retired A", "gone A").
class Journal {
public:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct Thing {
    Thing(std::string n, Journal& j) : name(std::move(n)), journal(j) {}
    ~Thing() {
        if (onDestroy) onDestroy();
        journal.add("gone " + name);
    }
    std::string name;
    Journal& journal;
    std::function<void()> onDestroy;
    int generation = 0;
};

core::SharedSlotHooks<Thing> journaled(const std::string& name, Journal& journal) {
    return {.make =
                [name, &journal] {
                    journal.add("made " + name);
                    return std::make_shared<Thing>(name, journal);
                },
            .retire = [name, &journal](const std::shared_ptr<Thing>&) { journal.add("retired " + name); }};
}

class SharedSlotTest : public ::testing::Test {
protected:
    // Other slots of this program (the layer's own) start empty too, so that resetAll's journal is ours.
    SharedSlotTest() { core::SharedSlots::resetAll(); }
    Journal journal_;
};

TEST_F(SharedSlotTest, MakesOnFirstGetKeepsOneInstanceAndMakesAFreshOneAfterReset) {
    core::SharedSlot<Thing> slot(journaled("A", journal_));
    EXPECT_FALSE(slot.hasInstance());
    EXPECT_EQ(slot.peek(), nullptr); // peeking makes nothing
    EXPECT_TRUE(journal_.lines().empty());

    auto first = slot.get();
    EXPECT_EQ(slot.get(), first);
    EXPECT_EQ(slot.peek(), first);
    EXPECT_EQ(journal_.take(), (std::vector<std::string>{"made A"}));

    slot.reset();
    // The holder keeps a working instance; only the slot's reference went (retired first).
    EXPECT_EQ(first->name, "A");
    EXPECT_EQ(journal_.take(), (std::vector<std::string>{"retired A"}));
    auto second = slot.get();
    EXPECT_NE(second, first);
    first.reset();
    EXPECT_EQ(journal_.take(), (std::vector<std::string>{"made A", "gone A"}));

    slot.reset();
    slot.reset(); // an empty slot: nothing to retire
    second.reset();
    EXPECT_EQ(journal_.take(), (std::vector<std::string>{"retired A", "gone A"}));
}

TEST_F(SharedSlotTest, ResetIfLeavesANewerInstanceAndGetWithMakerOnlyMakesWhenEmpty) {
    core::SharedSlot<Thing> slot(journaled("A", journal_));
    auto old = slot.get();
    slot.reset();
    auto current = slot.get();
    slot.resetIf(old); // no longer the slot's: nothing happens
    EXPECT_EQ(slot.peek(), current);
    slot.resetIf(current);
    EXPECT_FALSE(slot.hasInstance());

    int custom = 0;
    auto made = slot.get([&] {
        ++custom;
        return std::make_shared<Thing>("custom", journal_);
    });
    EXPECT_EQ(made->name, "custom");
    auto again = slot.get([&] {
        ++custom;
        return std::make_shared<Thing>("other", journal_);
    });
    EXPECT_EQ(again, made);
    EXPECT_EQ(custom, 1);
}

TEST_F(SharedSlotTest, AnInstanceThatIsNoLongerCurrentIsRetiredAndReplaced) {
    int home = 1;
    core::SharedSlot<Thing> slot({.make =
                                      [&] {
                                          auto thing = std::make_shared<Thing>("A", journal_);
                                          thing->generation = home;
                                          return thing;
                                      },
                                  .retire =
                                      [&](const std::shared_ptr<Thing>& t) {
                                          journal_.add("retired for " + std::to_string(t->generation));
                                      },
                                  .current = [&](const Thing& t) { return t.generation == home; }});
    auto first = slot.get();
    EXPECT_EQ(slot.get(), first);
    home = 2;
    auto second = slot.get();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->generation, 2);
    EXPECT_EQ(journal_.take(), (std::vector<std::string>{"retired for 1"}));
}

// resetAll drops the newest instance first, whatever the order the slots were declared in.
struct ResetOrderCase {
    const char* label;
    std::vector<int> makeOrder; // indexes into slots A, B, C
    std::vector<std::string> retired;
};

class SharedSlotResetOrderTest : public SharedSlotTest,
                                 public ::testing::WithParamInterface<ResetOrderCase> {};

TEST_P(SharedSlotResetOrderTest, NewestInstanceGoesFirst) {
    const auto& param = GetParam();
    core::SharedSlot<Thing> a(journaled("A", journal_));
    core::SharedSlot<Thing> b(journaled("B", journal_));
    core::SharedSlot<Thing> c(journaled("C", journal_));
    core::SharedSlot<Thing>* slots[] = {&a, &b, &c};
    for (int index : param.makeOrder) {
        (void)slots[index]->get();
    }
    (void)journal_.take();

    core::SharedSlots::resetAll();
    std::vector<std::string> retired;
    for (const auto& line : journal_.take()) {
        if (line.rfind("retired ", 0) == 0) retired.push_back(line.substr(8));
    }
    EXPECT_EQ(retired, param.retired);
    EXPECT_EQ(core::SharedSlots::liveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, SharedSlotResetOrderTest,
                         ::testing::Values(ResetOrderCase{"declared", {0, 1, 2}, {"C", "B", "A"}},
                                           ResetOrderCase{"reversed", {2, 1, 0}, {"A", "B", "C"}},
                                           ResetOrderCase{"mixed", {1, 2, 0}, {"A", "C", "B"}},
                                           ResetOrderCase{"one", {1}, {"B"}}, ResetOrderCase{"none", {}, {}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SharedSlotTest, AResetAndRemadeInstanceCountsAsTheNewest) {
    core::SharedSlot<Thing> a(journaled("A", journal_));
    core::SharedSlot<Thing> b(journaled("B", journal_));
    (void)a.get();
    (void)b.get();
    a.reset();
    (void)a.get();
    (void)journal_.take();
    core::SharedSlots::resetAll();
    EXPECT_EQ(journal_.take(), (std::vector<std::string>{"retired A", "gone A", "retired B", "gone B"}));
}

TEST_F(SharedSlotTest, DestructorsReachOtherSlotsDuringResetAll) {
    core::SharedSlot<Thing> early(journaled("early", journal_));
    core::SharedSlot<Thing> late(journaled("late", journal_));
    core::SharedSlot<Thing> self(journaled("self", journal_));

    auto earlyInstance = early.get();
    earlyInstance->generation = 1;
    // Made later, it uses the earlier one from its destructor: that is still the first instance then.
    int earlySeen = -1;
    late.get()->onDestroy = [&] { earlySeen = early.get()->generation; };
    // The earlier one reaches the later slot from its destructor: the slot makes a new one, which the next
    // round of resetAll drops again.
    earlyInstance->onDestroy = [&] { (void)late.get(); };
    earlyInstance.reset();
    // An instance that asks its own slot from its destructor gets a fresh one, without a deadlock.
    self.get()->onDestroy = [&] { (void)self.get(); };
    (void)journal_.take();

    core::SharedSlots::resetAll();
    EXPECT_EQ(earlySeen, 1);
    const auto lines = journal_.take();
    auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("gone late"), at("gone early")) << ::testing::PrintToString(lines);
    EXPECT_EQ(count("made late"), 1);
    EXPECT_EQ(count("gone late"), 2); // the first, then the one made during resetAll
    EXPECT_EQ(count("made self"), 1);
    EXPECT_EQ(count("gone self"), 2);
    EXPECT_FALSE(early.hasInstance());
    EXPECT_FALSE(late.hasInstance());
    EXPECT_FALSE(self.hasInstance());
    EXPECT_EQ(core::SharedSlots::liveCount(), 0u);
}

TEST_F(SharedSlotTest, RacingFirstGetsMakeExactlyOneInstance) {
    constexpr int kThreads = 8;
    std::mutex mutex;
    std::condition_variable arrived;
    int entered = 0;
    std::atomic<int> made{0};
    bool waitedForAll = false;
    core::SharedSlot<Thing> slot({.make = [&] {
        ++made;
        // The first maker holds on until every thread is on its way into get(), so that they race it.
        std::unique_lock lock(mutex);
        waitedForAll = arrived.wait_for(lock, std::chrono::seconds(10), [&] { return entered == kThreads; });
        return std::make_shared<Thing>("A", journal_);
    }});

    std::vector<std::shared_ptr<Thing>> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            {
                std::lock_guard lock(mutex);
                ++entered;
            }
            arrived.notify_all();
            got[static_cast<size_t>(i)] = slot.get();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_TRUE(waitedForAll);
    EXPECT_EQ(made.load(), 1);
    for (const auto& instance : got) {
        EXPECT_EQ(instance, got[0]);
    }
}

TEST_F(SharedSlotTest, AMakerThatThrowsLeavesTheSlotEmptyForTheNextCaller) {
    bool fail = true;
    core::SharedSlot<Thing> slot({.make = [&] {
        if (fail) throw std::runtime_error("cannot make it");
        return std::make_shared<Thing>("A", journal_);
    }});
    EXPECT_THROW((void)slot.get(), std::runtime_error);
    EXPECT_FALSE(slot.hasInstance());
    fail = false;
    EXPECT_EQ(slot.get()->name, "A");
}

TEST(SharedSlotDeathTest, AMakerThatAsksItsOwnSlotAborts) {
    EXPECT_DEATH(
        {
            core::SharedSlot<int>* slot = nullptr;
            core::SharedSlot<int> own({.make = [&] {
                (void)slot->get();
                return std::make_shared<int>(1);
            }});
            slot = &own;
            (void)own.get();
        },
        "asked its own slot");
}

} // namespace
