/*
 * Registers lambdas on a local core::NotificationCenter, posts to it and compares what the lambdas
 * recorded with the expected deliveries. The tokens returned by addObserver() are kept in
 * variables, because an observer stays registered just as long as its token lives. The expected
 * vectors fix the order too: observers are called in the order they were added, and post() has
 * finished delivering when it returns.
 */
#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Story {
    std::string id;
};

// The three observers differ in reach: the first hears both stories and the text, the second hears
// just a, and the last hears all four posts.
TEST(NotificationCenterTest, FiltersByNameAndObjectIdentity) {
    core::NotificationCenter center;
    auto a = std::make_shared<Story>(Story{"a"});
    auto b = std::make_shared<Story>(Story{"b"});
    std::vector<std::string> seen;
    auto any = center.addObserver("changed", [&](const core::Notification& n) {
        // objectAs() yields null for the third post, whose object is the text 3, so the label
        // comes from objectText() and reads any:3.
        auto s = n.objectAs<Story>();
        seen.push_back("any:" + (s ? s->id : n.objectText()));
    });
    auto onlyA =
        center.addObserver("changed", a, [&](const core::Notification&) { seen.push_back("onlyA"); });
    auto all = center.addObserver("", [&](const core::Notification& n) { seen.push_back("all:" + n.name); });

    center.post("changed", a);
    center.post("changed", b);
    center.post("changed", "3");
    center.post("other");
    EXPECT_EQ(seen, (std::vector<std::string>{"any:a", "onlyA", "all:changed", "any:b", "all:changed",
                                              "any:3", "all:changed", "all:other"}));
}

TEST(NotificationCenterTest, CarriesUserInfoAndUserObject) {
    core::NotificationCenter center;
    struct Payload {
        std::shared_ptr<Story> story;
    };
    core::Json info;
    std::string storyId;
    auto token = center.addObserver("n", [&](const core::Notification& n) {
        info = n.userInfo;
        if (auto p = n.userObjectAs<Payload>()) {
            storyId = p->story->id;
        }
        // Asking for a type other than the posted Payload yields null, not a reinterpreted
        // pointer.
        EXPECT_EQ(n.userObjectAs<int>(), nullptr);
    });
    center.post("n", nullptr, core::Json{{"count", 3}}, Payload{std::make_shared<Story>(Story{"s1"})});
    EXPECT_EQ(info["count"], 3);
    EXPECT_EQ(storyId, "s1");
}

TEST(NotificationCenterTest, TokenUnregistersOnDestructionResetAndMoveAssignment) {
    core::NotificationCenter center;
    int count = 0;
    {
        auto token = center.addObserver("n", [&](const core::Notification&) { ++count; });
        center.post("n");
        // Moving hands the registration over without adding a second one: the next post brings
        // count to 2 and one observer remains.
        core::ObserverToken moved = std::move(token);
        center.post("n");
        EXPECT_EQ(center.observerCount(), 1u);
        // Move assignment drops the old observer as it takes the new one, so the next post adds 10
        // and not 11: 2 + 10 = 12.
        moved = center.addObserver("n", [&](const core::Notification&) { count += 10; });
        EXPECT_EQ(center.observerCount(), 1u);
        center.post("n");
    }
    center.post("n");
    EXPECT_EQ(count, 12);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, ObserversMayRemoveThemselvesAndOthersDuringDelivery) {
    core::NotificationCenter center;
    std::vector<std::string> calls;
    // Declared before the lambdas, which capture them by reference to reset their own token and
    // one another's.
    core::ObserverToken first, second, third;
    first = center.addObserver("n", [&](const core::Notification&) {
        calls.push_back("first");
        first.reset();  // itself
        second.reset(); // a later one: must not be called in this delivery
    });
    second = center.addObserver("n", [&](const core::Notification&) { calls.push_back("second"); });
    third = center.addObserver("n", [&](const core::Notification&) {
        calls.push_back("third");
        // Adding during delivery is allowed; the new observer sees the next post only.
        static core::ObserverToken late;
        late = center.addObserver("n", [&](const core::Notification&) { calls.push_back("late"); });
    });
    center.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    // With third gone as well, late is the one observer left, which also shows that the resets
    // made during delivery lasted.
    third.reset();
    center.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(NotificationCenterTest, DeliversOnThePostingThread) {
    core::NotificationCenter center;
    std::thread::id deliveredOn;
    auto token =
        center.addObserver("n", [&](const core::Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post("n");
    });
    // Joining first makes both ids written by the thread visible here; reading them earlier would
    // be a data race.
    t.join();
    EXPECT_EQ(deliveredOn, poster);
}

} // namespace
