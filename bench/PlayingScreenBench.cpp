// The normal playing screen's once-a-second update, drawn: the progress bar's played time and the lyric
// highlight move on by a second, the clock runs the lyric list's scroll, and the window is rendered at
// scale 2. BM_PlayingScreen_StillFrame renders the same screen without any change; BM_PlayingScreen_Ratio
// does both in every iteration and reports update-and-render over still render ("ratio", goal near 1: the
// update adds little to the frame it causes).
//
// The screen shows a story with 200 lyric lines (from the lyric cache, as a story heard before) on its
// lyrics page over a playlist of 20 stories.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/player/MWNormalPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/lrc/MWLRCCache.h"
#include "app/player/lrc/MWLrcView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kLyricLines = 200;
constexpr int kStories = 20;

std::shared_ptr<MWAStory> benchStory(int64_t id) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("小熊睡觉的故事 " + std::to_string(id));
    s->setCategoryName("睡前故事");
    s->setSpeakerName("讲述人");
    s->setTimeLength("605");
    s->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
    s->setLrcaddress("http://lyrics.invalid/" + std::to_string(id) + ".lrc");
    return s;
}

std::string lyricText() {
    std::string text;
    for (int i = 0; i < kLyricLines; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.00]", (i * 3) / 60, (i * 3) % 60);
        text += tag;
        text += "月亮船上的小熊 第" + std::to_string(i + 1) + "句\n";
    }
    return text;
}

struct PlayingScreen {
    core::ManualClockScope clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWStoryPlayerAction> player;
    std::shared_ptr<MWNormalPlayingViewController> screen;
    float seconds = 0;
    bool lyricsLoaded = false;

    PlayingScreen() {
        ui::Application::reset();
        std::vector<std::shared_ptr<MWAStory>> stories;
        for (int i = 0; i < kStories; ++i) {
            stories.push_back(benchStory(900 + i));
            MWLRCCache cache;
            cache.setStory(stories.back());
            cache.saveLRC(lyricText(), "");
        }
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        player = MWStoryPlayerAction::sharedPlayer();
        player->setPlaylist(stories, 3, false);
        screen = std::make_shared<MWNormalPlayingViewController>();
        screen->setPlayer(player);
        window->addSubview(screen->view());
        screen->showPage(MWNormalPlayingViewController::PageLyrics);
        // The cached lyrics arrive through the main loop.
        auto loop = core::RunLoop::main();
        lyricsLoaded = loop->runUntil(
            [this] {
                auto lyrics = screen->lrcView();
                return lyrics && lyrics->showView() && lyrics->showView()->isGetSuccess();
            },
            std::chrono::seconds(10));
        screen->progressView()->setDuration(605);
        window->layoutIfNeeded();
    }
    ~PlayingScreen() {
        screen->cancel();
        screen.reset();
        window.reset();
        MWStoryPlayerAction::clearPlayer();
        core::RunLoop::main()->runUntilIdle();
        ui::Application::reset();
    }

    // What the player's time notification does once a second, then the clock runs the scroll.
    void tick() {
        seconds += 1;
        if (seconds > 600) {
            seconds = 0;
        }
        screen->progressView()->setPlayedTime(seconds);
        screen->progressView()->setCachedTime(605);
        if (auto lyrics = screen->lrcView(); lyrics && lyrics->showView()) {
            lyrics->showView()->updateTime(seconds);
        }
        clock.advance(1);
        core::RunLoop::main()->runUntilIdle();
    }
    // False (and the benchmark skipped with the reason) when the screen could not be set up.
    bool readyFor(benchmark::State& state) const {
        if (!lyricsLoaded) state.SkipWithError("the cached lyrics did not load");
        return lyricsLoaded;
    }
    void render() {
        window->layoutIfNeeded();
        auto frame = ui::Renderer::renderScreen(2.0);
        benchmark::DoNotOptimize(frame.get());
    }
};

void BM_PlayingScreen_StillFrame(benchmark::State& state) {
    PlayingScreen s;
    if (!s.readyFor(state)) return;
    for (auto _ : state) {
        s.render();
    }
}
BENCHMARK(BM_PlayingScreen_StillFrame)->Unit(benchmark::kMillisecond);

void BM_PlayingScreen_SecondUpdate(benchmark::State& state) {
    PlayingScreen s;
    if (!s.readyFor(state)) return;
    for (auto _ : state) {
        s.tick();
        s.render();
    }
}
BENCHMARK(BM_PlayingScreen_SecondUpdate)->Unit(benchmark::kMillisecond);

void BM_PlayingScreen_UpdateAlone(benchmark::State& state) {
    PlayingScreen s;
    if (!s.readyFor(state)) return;
    for (auto _ : state) {
        s.tick();
    }
}
BENCHMARK(BM_PlayingScreen_UpdateAlone)->Unit(benchmark::kMicrosecond);

void BM_PlayingScreen_Ratio(benchmark::State& state) {
    PlayingScreen s;
    if (!s.readyFor(state)) return;
    double still = 0;
    double updated = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        s.render();
        auto t1 = Clock::now();
        s.tick();
        s.render();
        auto t2 = Clock::now();
        still += std::chrono::duration<double>(t1 - t0).count();
        updated += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = still > 0 ? updated / still : 0;
}
BENCHMARK(BM_PlayingScreen_Ratio)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    core::RunLoop::bindMainToCurrentThread();
    auto home =
        std::filesystem::temp_directory_path() / ("playing-screen-bench-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    core::AppHomeScope scope(home.string());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    std::filesystem::remove_all(home, ec);
    return 0;
}
