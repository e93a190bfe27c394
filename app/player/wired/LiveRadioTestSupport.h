#pragma once
// Test support for cases that need the live radio in a given play state: the radio's real state, reached
// the way a person reaches it, against the local content server (its live radio record, the day's columns
// and the endless stream). A suite starts one server for its cases; a LiveRadioScope points the app at it and
// makes the stream's load states those of the movie player's stand-in loading (playable a turn after it is
// prepared; nothing decoded), and undoes both.
//
//     static void SetUpTestSuite() { player_testing::LiveRadioScope::startServer(); }
//     static void TearDownTestSuite() { player_testing::LiveRadioScope::stopServer(); }
//     player_testing::LiveRadioScope live;
//     auto radio = live.installRadio();          // the radio manager's controller, for the live radio
//     live.drive(*radio, MWStreamingRadioController::RadioPlaying);
//
// Main thread only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/player/MWStreamingRadioController.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "platform/media/MoviePlayer.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace player_testing {

class LiveRadioScope {
public:
    LiveRadioScope() : loading_(media::MoviePlayer::defaultLoading()) {
        media::MoviePlayer::setDefaultLoading(media::MoviePlayer::Loading::StandIn);
        content_server::useAppConfig(server().appConfig());
    }
    ~LiveRadioScope() {
        media::MoviePlayer::setDefaultLoading(loading_);
        core::Config::shared().reload();
    }
    LiveRadioScope(const LiveRadioScope&) = delete;
    LiveRadioScope& operator=(const LiveRadioScope&) = delete;

    // A live radio for the server's radio entry, made the radio manager's controller.
    std::shared_ptr<MWStreamingRadioController> installRadio() {
        auto radio = std::make_shared<MWStreamingRadioController>(content_server::HomeServant::kRadioID,
                                                                  "儿童电台", std::nullopt);
        MWRadioManager::shareInstance()->setStreamingRadioController(radio);
        return radio;
    }

    // Brings the radio to `state` as a person would: loading is a tap on play (the stream's address not yet
    // answered), playing that tap let run until the stream plays, stopped the stream stopped (as other
    // playback stops it). Fails the test when the state is not reached.
    void drive(MWStreamingRadioController& radio, int state) {
        switch (state) {
        case MWStreamingRadioController::RadioLoading:
            radio.stopMoviePlayerController();
            radio.onClickPlayButton();
            // Looked at at once: the tap itself makes the radio wait; turning the loop could let the
            // server's answer start the stream first.
            EXPECT_EQ(radio.getRadioPlayState(), state) << "the live radio did not reach the state";
            return;
        case MWStreamingRadioController::RadioPlaying:
            if (radio.getRadioPlayState() == MWStreamingRadioController::RadioStopped)
                radio.onClickPlayButton();
            // Checked as the stream reaches it: a real stream may wait for data again right after, which
            // shows as loading for a moment.
            EXPECT_TRUE(core::RunLoop::main()->runUntil(
                [&] { return radio.getRadioPlayState() == MWStreamingRadioController::RadioPlaying; },
                std::chrono::seconds(10)))
                << "the live radio did not start playing";
            return;
        default:
            radio.stopMoviePlayerController();
            break;
        }
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(radio.getRadioPlayState(), state) << "the live radio did not reach the state";
    }

    // The suite's content server: started in SetUpTestSuite, stopped in TearDownTestSuite (the radio
    // servant's state is process-wide, so one server at a time).
    static void startServer() {
        root() = std::make_unique<testing_support::TempDir>();
        serverSlot() = std::make_unique<content_server::ContentServer>();
        auto status = serverSlot()->start((root()->path() / "data").string());
        ASSERT_TRUE(status.ok()) << status.error().message;
    }
    static void stopServer() {
        serverSlot().reset();
        root().reset();
    }
    static content_server::ContentServer& server() { return *serverSlot(); }

private:
    static std::unique_ptr<content_server::ContentServer>& serverSlot() {
        static std::unique_ptr<content_server::ContentServer> slot;
        return slot;
    }
    static std::unique_ptr<testing_support::TempDir>& root() {
        static std::unique_ptr<testing_support::TempDir> dir;
        return dir;
    }

    media::MoviePlayer::Loading loading_;
};

// Sound files on the suite's server (LiveRadioScope::startServer) whose replies never come: a player given
// one of their addresses stays loading until it is stopped. Every stall is lifted when the object goes.
class StalledSounds {
public:
    StalledSounds() : server_(LiveRadioScope::server()) {}
    ~StalledSounds() {
        server_.clearFileFaults();
        server_.releaseStalls();
    }
    StalledSounds(const StalledSounds&) = delete;
    StalledSounds& operator=(const StalledSounds&) = delete;

    // The address of a new stalled file named `name` (e.g. "40.mp3").
    std::string address(const std::string& name) {
        const std::string path = "/stall/" + name;
        std::filesystem::create_directories(server_.dataDir() / "stall");
        std::ofstream(server_.dataDir() / path.substr(1), std::ios::binary) << std::string(4096, 'x');
        server_.setFileFault(path, {.mode = content_server::FileFault::Mode::Stall, .times = -1});
        return server_.baseUrl() + path;
    }

private:
    content_server::ContentServer& server_;
};

} // namespace player_testing
