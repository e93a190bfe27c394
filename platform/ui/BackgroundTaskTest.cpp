// Background tasks of the application: identifiers, ending, expiry on request, and calls from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/ui/Application.h"

namespace {

using ui::Application;

// Background tasks are held in static state outside the application object, so each case is reset
// on both sides: a task left running by one would show up in the counts of the next.
class BackgroundTaskTest : public ::testing::Test {
protected:
    void SetUp() override { Application::reset(); }
    void TearDown() override { Application::reset(); }
};

TEST_F(BackgroundTaskTest, TasksRunUntilEndedAndExpireOnlyWhenAsked) {
    int expired = 0;
    const auto a = Application::beginBackgroundTask([&] { ++expired; });
    // Adds ten where the first handler adds one, so the total tells which handlers ran: 1 for the
    // first alone, 10 for this one, 11 for both.
    const auto b = Application::beginBackgroundTask([&] { expired += 10; });
    EXPECT_NE(a, Application::kInvalidBackgroundTask);
    EXPECT_NE(b, Application::kInvalidBackgroundTask);
    EXPECT_NE(a, b);
    EXPECT_TRUE(Application::isBackgroundTaskRunning(a));
    EXPECT_EQ(Application::runningBackgroundTaskCount(), 2u);

    Application::endBackgroundTask(a);
    EXPECT_FALSE(Application::isBackgroundTaskRunning(a));
    Application::endBackgroundTask(a); // ending twice, or an unknown task, does nothing
    Application::endBackgroundTask(Application::kInvalidBackgroundTask);
    EXPECT_EQ(expired, 0) << "nothing expires on its own: the desktop never suspends";

    Application::expireBackgroundTasks();
    EXPECT_EQ(expired, 10) << "only the task still running expires";
    EXPECT_EQ(Application::runningBackgroundTaskCount(), 0u);
    Application::expireBackgroundTasks();
    EXPECT_EQ(expired, 10) << "a task expires once";
}

TEST_F(BackgroundTaskTest, AnExpiryHandlerMayEndItsTaskOrBeginAnother) {
    Application::BackgroundTaskIdentifier self = Application::kInvalidBackgroundTask;
    Application::BackgroundTaskIdentifier next = Application::kInvalidBackgroundTask;
    self = Application::beginBackgroundTask([&] {
        // The handler captures by reference, so it sees the identifier assigned after it was made.
        // Both calls here re-enter the task functions from within an expiry, which works because
        // handlers run outside the lock.
        Application::endBackgroundTask(self);
        next = Application::beginBackgroundTask(nullptr);
    });
    Application::expireBackgroundTasks();
    EXPECT_FALSE(Application::isBackgroundTaskRunning(self));
    // A task begun by a handler is not part of the expiry under way, so it is still running
    // afterwards.
    EXPECT_TRUE(Application::isBackgroundTaskRunning(next));
    EXPECT_NE(next, self);
}

TEST_F(BackgroundTaskTest, ResetForgetsTasksWithoutExpiringThem) {
    bool expired = false;
    const auto id = Application::beginBackgroundTask([&] { expired = true; });
    Application::reset();
    EXPECT_FALSE(Application::isBackgroundTaskRunning(id));
    Application::expireBackgroundTasks();
    EXPECT_FALSE(expired);
    Application::endBackgroundTask(id); // a holder ending it afterwards does no harm
}

TEST_F(BackgroundTaskTest, ThreadsBeginAndEndTasksAtOnceWithDistinctIdentifiers) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // One list per thread, all made before the threads start: each thread writes only its own list
    // and needs no lock.
    std::vector<std::vector<Application::BackgroundTaskIdentifier>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &kept] {
            for (int i = 0; i < kEach; ++i) {
                const auto id = Application::beginBackgroundTask([] {});
                // Even rounds end their task at once and odd ones keep it, so ends run alongside
                // begins; each thread keeps 250 of its 500.
                if (i % 2 == 0) {
                    Application::endBackgroundTask(id);
                } else {
                    kept[t].push_back(id);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<Application::BackgroundTaskIdentifier> distinct;
    for (const auto& ids : kept) {
        for (auto id : ids) {
            EXPECT_TRUE(Application::isBackgroundTaskRunning(id));
            distinct.insert(id);
        }
    }
    // 4 * 500 / 2 = 1000 tasks are kept. An identifier given out twice would collapse in the set
    // and make it smaller.
    EXPECT_EQ(distinct.size(), size_t{kThreads * kEach / 2});
    EXPECT_EQ(Application::runningBackgroundTaskCount(), distinct.size());
}

} // namespace
