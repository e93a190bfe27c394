#pragma once
// Test support for the course pages: the statistics fixture (one local content server per suite, a fresh
// app home with the stores, a manual clock at noon in Shanghai, a registered device so that "listenCourse"
// goes out), the play counters listening, Wi-Fi, fresh process-wide players, and a key window whose root
// is a navigation controller over a plain screen, so that a page can be pushed and popped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/courses/MWEducationPlayController.h"
#include "app/foundation/MWAStory.h"
#include "app/player/MWStoryPlayerStatHelper.h"
#include "app/player/PlayerTestSupport.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/StatisticsTestSupport.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace course_page_test {

using Event = std::pair<std::string, std::string>; // name, label ("" when none)

class CoursePageTest : public StatisticsServerTest {
protected:
    void SetUp() override {
        StatisticsServerTest::SetUp();
        player_testing::resetFloorPlayers();
        MWStatHelper::resetForTesting();
        sdk::TapLog::reset();
        sdk::MessageComposer::reset();
        registerDevice();
        MWStoryPlayerStatHelper::initialize();
        savedNetwork_ = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        root = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        ui::TestDriver::runDue();
    }
    void TearDown() override {
        // Transitions still running hold their screens: let them end so that no page outlives its test.
        ui::TestDriver::advance(1.0);
        navigation.reset();
        root.reset();
        window.reset();
        ui::Application::reset();
        core::RunLoop::main()->runUntilIdle();
        MWStoryPlayerStatHelper::resetForTesting();
        player_testing::resetFloorPlayers();
        sdk::MessageComposer::reset();
        net::Reachability::setNetworkStatus(savedNetwork_);
        StatisticsServerTest::TearDown();
        MWStatHelper::resetForTesting();
    }

    // A course with two stories that have no source (they "play" without sound: error 1, no request).
    std::shared_ptr<MWCourse> course(int64_t id, bool audio) {
        auto c = std::make_shared<MWCourse>();
        c->setCourseID(id);
        c->setIsAudio(audio);
        c->setStrName("课程" + std::to_string(id));
        c->setStrIntro("介绍");
        c->setStrAudio(server_->baseUrl() + (audio ? "/audio/1001.mp3" : "/video/1.mp4"));
        c->setUPlays(7);
        std::vector<std::shared_ptr<MWAStory>> stories;
        for (int64_t sid : {601, 602}) {
            auto s = std::make_shared<MWAStory>();
            s->setStoryID(sid);
            s->setName("故事" + std::to_string(sid));
            s->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
            stories.push_back(s);
        }
        c->setCourseArray(stories);
        return c;
    }

    template <typename Page> void push(const std::shared_ptr<Page>& page) {
        navigation->pushViewController(page, false);
        ui::TestDriver::runDue();
    }
    std::shared_ptr<ui::ViewController> top() const { return navigation->topViewController(); }
    // The audio course page of `c`, pushed as the course list opens it: to play the course from its start.
    std::shared_ptr<MWEducationPlayController> pushAudioCoursePage(const std::shared_ptr<MWCourse>& c) {
        auto page = std::make_shared<MWEducationPlayController>();
        page->setCourse(c);
        page->setIsNeedPlaying(true);
        page->setIsfirstPlay(true);
        push(page);
        return page;
    }

    // The events the first analytics SDK recorded, in order (the event API hands them over on the main
    // loop: what is due runs first).
    static std::vector<Event> events() {
        core::RunLoop::main()->runUntilIdle();
        std::vector<Event> out;
        for (const auto& call : sdk::TapLog::log().callsNamed("event")) {
            out.emplace_back(call.args.value("event", std::string()),
                             call.args.value("label", std::string()));
        }
        return out;
    }
    // The recorded events whose name starts with the prefix.
    static std::vector<Event> eventsStarting(const std::string& prefix) {
        std::vector<Event> out;
        for (auto& e : events()) {
            if (e.first.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
    static bool hasEvent(const std::string& name) {
        for (const auto& e : events()) {
            if (e.first == name) return true;
        }
        return false;
    }

    // Advances the clock in small steps until pred() holds (bounded).
    bool playUntil(const std::function<bool()>& pred) { return player_testing::playUntil(clock_, pred); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;

private:
    net::NetworkStatus savedNetwork_ = net::NotReachable;
};

} // namespace course_page_test
