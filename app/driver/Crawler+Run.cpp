// The crawl's environment (a manual clock, the time zone, a seeded random source) and the program's
// --crawl: the run, its judgement and its report.
#include <cstdio>
#include <filesystem>

#include "app/driver/Crawler.h"
#include "app/driver/CrawlerReport.h"
#include "app/player/MWStoryPlayerAction.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/Random.h"

// Swaps the shared clock and random source for repeatable ones while a CrawlEnvironment lives, and
// turns CrawlOptions into one run with an exit status. runCrawl loads the lists before it crawls,
// so an unreadable list ends the program at once; then it crawls, judges, writes the report and,
// if asked, rewrites one section of the known list. Loading and rewriting take that section's name
// from the same function, so a later run is judged by what this one wrote. runCrawl makes no
// environment itself: the caller must hold one from before the launch.
const char* crawlPhaseName(CrawlPhase phase) {
    switch (phase) {
    case CrawlPhase::Plain:
        return "plain";
    case CrawlPhase::Streaming:
        return "streaming";
    case CrawlPhase::Downloading:
        return "downloading";
    }
    return "plain";
}

// Compares with crawlPhaseName's own words, so the two directions cannot disagree; a new phase has
// to join this loop's list too. An unknown name gives nullopt rather than the plain phase.
std::optional<CrawlPhase> crawlPhaseFromName(const std::string& name) {
    for (auto phase : {CrawlPhase::Plain, CrawlPhase::Streaming, CrawlPhase::Downloading}) {
        if (name == crawlPhaseName(phase)) {
            return phase;
        }
    }
    return std::nullopt;
}

std::string crawlKnownSection(CrawlPhase phase, bool window) {
    // The window counts for the plain phase only: a streaming crawl has "# crawl-streaming" with
    // the window or without.
    if (window && phase == CrawlPhase::Plain) return "# crawl-window";
    return phase == CrawlPhase::Plain ? "# crawl" : std::string("# crawl-") + crawlPhaseName(phase);
}

CrawlEnvironment::CrawlEnvironment(uint64_t seed)
    : clock_(std::make_shared<core::ManualClock>(kStart)), previousClock_(core::Clock::shared()),
      previousRandom_(core::Random::shared()), zone_("Asia/Shanghai") {
    // The initialisers above have already kept the previous clock and random source; replacing
    // them any earlier would leave the destructor nothing to restore.
    core::Clock::setShared(clock_);
    core::Random::setShared(std::make_shared<core::SeededRandom>(seed));
    // The players' shuffle draws from the same repeatable source.
    MWStoryPlayerAction::setRandomSource(
        [] { return static_cast<uint32_t>(core::Random::shared()->next()); });
    auto& config = core::Config::shared();
    std::string host = config.string("host.story", "");
    if (host.rfind("127.0.0.1:", 0) == 0 || host.rfind("localhost:", 0) == 0) {
        for (const char* key : {"weibo.sina.api", "weibo.tencent.oauth", "weibo.tencent.api"}) {
            config.set(key, "http://" + host);
        }
        config.set("net.reachability_host", host.substr(0, host.find(':')));
    }
}

CrawlEnvironment::~CrawlEnvironment() {
    // The shuffle's callback draws from whatever source is shared, so it goes before the previous
    // one returns.
    MWStoryPlayerAction::setRandomSource(nullptr);
    core::Random::setShared(previousRandom_);
    core::Clock::setShared(previousClock_);
}

int runCrawl(const CrawlOptions& options) {
    CrawlLists lists;
    if (!options.allowedList.empty() || !options.knownList.empty()) {
        auto loaded = CrawlLists::load(options.allowedList, options.knownList,
                                       crawlKnownSection(options.phase, options.window));
        if (!loaded) {
            std::fprintf(stderr, "storyapp: %s\n", loaded.error().message.c_str());
            return 2;
        }
        lists = std::move(*loaded);
    }
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    CrawlResult result = Crawler(options).run();
    CrawlVerdict verdict = judgeCrawl(result, lists);
    if (auto written = writeCrawlReport(options.outDir, result, verdict); !written) {
        std::fprintf(stderr, "storyapp: %s\n", written.error().message.c_str());
        return 2;
    }
    if (!options.writeKnown.empty()) {
        // A file of the source tree: it keeps its permissions (a new one is readable by all).
        auto perms = std::filesystem::status(options.writeKnown, ec).permissions();
        // A file that does not exist yet reports unknown permissions and gets 0644.
        if (ec || perms == std::filesystem::perms::unknown) {
            perms = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read | std::filesystem::perms::others_read;
        }
        // A missing file reads as empty text; in an existing one the section of this phase is what
        // gets replaced.
        auto text = core::files::readAll(options.writeKnown).value_or("");
        if (auto written = core::files::writeAtomically(
                options.writeKnown,
                replaceKnownSection(
                    text, crawlKnownSection(options.phase, options.window),
                    knownListLines(result, crawlKnownSection(options.phase, options.window))));
            !written) {
            std::fprintf(stderr, "storyapp: %s\n", written.error().message.c_str());
            return 2;
        }
        std::filesystem::permissions(options.writeKnown, perms, ec);
    }
    std::printf("crawl: %zu screens, %d steps, %zu hangs, %.1f s; report in %s\n", result.screens.size(),
                result.steps, result.hangs.size(), result.wallSeconds, options.outDir.c_str());
    if (options.phase != CrawlPhase::Plain) {
        std::printf("crawl: %s phase, its work started again %d times, %zu error views\n",
                    crawlPhaseName(options.phase), result.phaseRestarts, result.errorViews.size());
    }
    for (const auto& reason : verdict.reasons()) {
        std::printf("crawl: %s\n", reason.c_str());
    }
    // A run that was not judged ends with 0 whatever it found.
    return verdict.judged && !verdict.ok() ? 1 : 0;
}
