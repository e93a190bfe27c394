#pragma once
// What runs behind a crawl in its streaming and downloading phases (Crawler.h, CrawlPhase), and what the
// crawl looks for meanwhile: error views.
//
//     CrawlerBackground background(CrawlPhase::Streaming);
//     background.start();        // once, before the first screen: the album plays, or the queue downloads
//     ...
//     background.keepUp();       // before each step: started again when it ended or was paused
//     CrawlerBackground::errorViews();   // after a step: what tells of a failed server request
//
// Streaming: the stories of album 20010 of the content server (spoken, a minute or two each; 300 of them)
// play one after another through the shared story player, as a person's list plays on under the tabs.
// A step may pause or stop it (the crawl taps pause buttons too); before the next step it is resumed, or
// played again from where the list stands, unless another player (the live radio, a course, a good-sound
// record) has the sound. Downloading: a few stories of another album are queued in the download engine;
// once none of them is listed as downloading or waiting, they are taken out of the local stories and
// queued again, so that every step runs with downloads under way.
//
// Main thread only, after the launch; needs the content server's catalogue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/driver/Crawler.h"

class MWAStory;

class CrawlerBackground {
public:
    // The stories each phase uses (ids of the content server's sample catalogue).
    static std::vector<uint32_t> streamedStories();
    static std::vector<uint32_t> downloadedStories();

    explicit CrawlerBackground(CrawlPhase phase) : phase_(phase) {}

    // Starts the phase's work (nothing for the plain crawl). Answers "" or why it could not start.
    std::string start();
    // Starts it again when it ended or was paused. Answers whether it had to.
    bool keepUp();

    // Whether the phase's work runs now: the shared story player plays or loads (streaming), a story of
    // the queue downloads or waits (downloading). Always true for the plain crawl.
    bool running() const;

    // The story player's and the download engine's state, for the report: one line.
    static std::string describe();

    struct ErrorView {
        std::string text;
        std::string viewPath;
    };
    // Every visible view of the app's windows that tells of a failed server request: the app's error view
    // (MWNewErrorView), or a text that says the network failed ("网络信息读取失败", "当前无网络",
    // "列表拉取失败" and the like). In the order of the windows' trees.
    static std::vector<ErrorView> errorViews();
    // Whether a shown text tells of a failed server request.
    static bool isErrorText(const std::string& text);

private:
    bool startStreaming(std::string& why);
    bool queueDownloads(std::string& why);

    CrawlPhase phase_;
    std::vector<std::shared_ptr<MWAStory>> streamed_;
    std::vector<std::shared_ptr<MWAStory>> downloaded_;
};
