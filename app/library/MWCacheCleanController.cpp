/*
 * Fills a scrolling page with four labels and one button, and empties the cache folders once the
 * user confirms. The button opens a confirmation alert; its answer raises cleaning_, shows the
 * waiting alert, collects on the main thread what the players hold, and hands a copy of that to
 * cleanCache() on a worker thread. When the worker is done, cleanCacheOver() lowers the flag,
 * removes the alert and reads the figures again. The worker never uses the screen, so the screen
 * may be closed while files are being deleted. The last functions open this screen from outside
 * through rootTabBar(), which must be set before that has any effect.
 */
#include "app/library/MWCacheCleanController.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayCache.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/video/ClipDeck.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TabBarController.h"

namespace {

// The size test must come first: with a text shorter than the tail the subtraction would wrap
// round and compare() would throw.
bool nameEndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The test's lyric() helper spells out the same path, so the two must change together.
std::string lyricsCacheFolder() {
    return core::AppFolders::caches() + "/lrcTempDic";
}

// The story id of a play-cache name "cache_<quality>_<id>.mp3": its third "_"-separated part without
// ".mp3"; nothing when the name has fewer parts.
std::optional<std::string> storyIDOfCacheFile(const std::string& name) {
    const size_t first = name.find('_');
    if (first == std::string::npos) return std::nullopt;
    const size_t second = name.find('_', first + 1);
    if (second == std::string::npos) return std::nullopt;
    // In "cache_0_11.mp3" the underscores stand at 5 and 7 and there is no third, so the part runs
    // to the end: "11.mp3", then "11". In "cache_0_11_x.mp3" the third stands at 10 and cuts the
    // part to "11", with no extension left to erase.
    const size_t third = name.find('_', second + 1);
    std::string part =
        name.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    if (const size_t ext = part.find(".mp3"); ext != std::string::npos) part.erase(ext, 4);
    return part;
}

// A lyric file of the cache belongs to a story when it is "<id>.lrc" or "<id>_<version>.lrc".
bool isLyricOf(const std::string& name, const std::string& storyID) {
    // The underscore belongs to the prefix: without it story "1" would also claim "11_V2.lrc". The
    // second test does not look at the extension; cleanCache() has already set aside names that do
    // not end in ".lrc".
    return name == storyID + ".lrc" || name.rfind(storyID + "_", 0) == 0;
}

// The pattern must contain "%@", otherwise find() gives npos and replace() throws. Only the first
// one is filled in.
std::string formatted(const char* pattern, const std::string& value) {
    std::string out = pattern;
    out.replace(out.find("%@"), 2, value);
    return out;
}

// Takes megabytes, not bytes: 1023.0 reads "1023.0M" and 1536.0 reads "1.5G". The fallback keeps a
// label from ending in nothing when the formatter gives no text.
std::string sizeText(double megabytes) {
    return MWUtilityClass::changToDiskCapacity(megabytes).value_or("0.0M");
}

} // namespace

MWCacheCleanController::MWCacheCleanController() {
    setHidesBottomBarWhenPushed(true);
}

// If the screen goes during a cleaning, the completion finds its weak pointer expired and
// cleanCacheOver() does not run, so the waiting alert has to be taken down here.
MWCacheCleanController::~MWCacheCleanController() {
    if (waitingView_) waitingView_->discard();
}

void MWCacheCleanController::viewDidLoad() {
    MWBaseTableViewController::viewDidLoad();
    const ui::Rect b = view()->bounds();
    const ui::Color beige = ui::Color::rgb(244, 243, 237);
    view()->setBackgroundColor(beige);
    // The inherited table has no part in this screen; the scroll view added below takes its place.
    tableView()->setHidden(true);

    scrollView_ = ui::make<ui::ScrollView>(ui::Rect(0, 0, b.width(), b.height()));
    scrollView_->setBackgroundColor(beige);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    scrollView_->setContentSize(ui::Size{b.width(), b.height() + 1});
    view()->addSubview(scrollView_);

    auto label = [&](const ui::Rect& frame) {
        auto l = ui::make<ui::Label>(frame);
        l->setBackgroundColor(ui::Color::clear());
        l->setFont(ui::Font::system(15));
        l->setTextColor(ui::Color::rgb(107, 106, 152));
        scrollView_->addSubview(l);
        return l;
    };
    // Rows are 36 apart (24 high, 12 between): y is 30, 66 and 102, and the button starts at 102 +
    // 24 + 25 = 151. In a view 320 wide, width is 280 and the two counts share the third row as
    // halves of 140.
    const double x = 20, width = b.width() - 40, height = 24;
    saveFlowLabel_ = label(ui::Rect(x, 30, width, height));
    totalSizeLabel_ = label(ui::Rect(x, 30 + height + 12, width, height));
    const double countsY = 30 + 2 * (height + 12);
    audioCountLabel_ = label(ui::Rect(x, countsY, width / 2, height));
    videoCountLabel_ = label(ui::Rect(x + width / 2, countsY, width / 2, height));

    cleanButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(x, countsY + height + 25, width, 40));
    cleanButton_->setTitle(kCleanButtonTitle);
    cleanButton_->setTitleColor(ui::Color::whiteColor());
    cleanButton_->setBackgroundColor(ui::Color::rgb(209, 73, 92));
    cleanButton_->setExclusiveTouch(true);
    // shared_from_this() works only once a shared_ptr owns the screen, so this cannot move to the
    // constructor, and the screen must be created with make_shared.
    auto self = std::static_pointer_cast<MWCacheCleanController>(shared_from_this());
    cleanButton_->addTarget(self, &MWCacheCleanController::cleanBtnPress, ui::ControlEventTouchUpInside);
    scrollView_->addSubview(cleanButton_);
}

void MWCacheCleanController::viewWillAppear(bool animated) {
    MWBaseTableViewController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    updateLabelContent();
}

void MWCacheCleanController::updateLabelContent() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // All four labels are made together in viewDidLoad(), so testing the first covers them all;
    // before that there is nothing to fill.
    if (!saveFlowLabel_) return;
    saveFlowLabel_->setText(formatted("本月为您节省流量：%@", sizeText(getSaveFlow())));
    totalSizeLabel_->setText(formatted("本地缓存数据：%@", sizeText(getCacheTotalCapacity())));
    audioCountLabel_->setText("音频：" + std::to_string(getCacheStoryNum()) + "个");
    videoCountLabel_->setText("视频：" + std::to_string(getCacheVideoNum()) + "个");
}

// Counts keys, not files: a story cached in two qualities has one key and counts once, and a key
// whose file is missing still counts. is_string() must be tested first, since get<std::string>()
// throws on other types.
int32_t MWCacheCleanController::getCacheStoryNum() {
    int32_t count = 0;
    const core::Json list = MWPlayCache::readCacheList();
    for (const auto& entry : list) {
        if (entry.is_string() && entry.get<std::string>().find("_save.mp4") == std::string::npos) ++count;
    }
    return count;
}

// Counted from the folder and not from the key list: cleaning leaves the video keys in place, yet
// this figure drops to 0 with the files. An empty file counts, a folder named "x.mp4" does not.
int32_t MWCacheCleanController::getCacheVideoNum() {
    const std::string folder = MWUtilityClass::getVideoCacheFolderPath();
    int32_t count = 0;
    for (const auto& name : core::files::list(folder)) {
        if (nameEndsWith(name, ".mp4") && core::files::isRegularFile(folder + "/" + name)) ++count;
    }
    return count;
}

double MWCacheCleanController::getCacheTotalCapacity() {
    // The floating divisor keeps the fraction: 1572864 bytes give 1.5.
    return MWUtilityClass::getCacheTotalCapacity() / (1024.0 * 1024.0);
}

double MWCacheCleanController::getSaveFlow() {
    const core::Json record = MWUserDefaults::saveFlowAndDate();
    if (!record.is_object()) return 0;
    const auto date = record.find("saveFlowDate");
    const auto flow = record.find("saveFlowNum");
    // The types are checked before any conversion, so a date stored as text, such as "soon", is
    // treated like a missing record.
    if (date == record.end() || flow == record.end() || !date->is_number() || !flow->is_number()) return 0;
    // A date that cannot be converted becomes 0, which equals no month. The old record is only
    // hidden here, not erased.
    if (core::Numbers::toInt32(*date).value_or(0) != MWUtilityClass::getCurrentYearAndMonth()) return 0;
    return core::Numbers::toDouble(*flow).value_or(0);
}

void MWCacheCleanController::cleanBtnPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (cleaning_) return;
    // The delegate is passed as a weak pointer, so an open alert does not keep a closed screen
    // alive.
    auto alert = std::make_shared<ui::AlertView>(
        "确定要清除缓存吗？", "",
        std::weak_ptr<ui::AlertViewDelegate>(
            std::static_pointer_cast<MWCacheCleanController>(shared_from_this())),
        "取消", std::vector<std::string>{"确定"});
    alert->setTag(kConfirmAlertTag);
    alert->show();
}

void MWCacheCleanController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // cleaning_ is tested again because time passes between the button and the answer; a second
    // confirmation must not start a second worker. The tag singles out this alert among any that
    // report to the same delegate.
    if (alert.tag() != kConfirmAlertTag || buttonIndex != 1 || cleaning_) return;
    cleaning_ = true;
    showWaitingView();
    // The players are asked here, on the main thread; the worker gets a copy of the answer and
    // asks no player itself.
    const Spared spared = sparedNow();
    std::weak_ptr<MWCacheCleanController> weak =
        std::static_pointer_cast<MWCacheCleanController>(shared_from_this());
    // The work captures only the copied set, so the deletion runs to its end even without the
    // screen. The completion must arrive on the main thread, as cleanCacheOver() checks.
    MWUtilityClass::createThread([spared] { cleanCache(spared); },
                                 [weak] {
                                     if (auto self = weak.lock()) self->cleanCacheOver();
                                 });
}

// Gathers from three sources: the shared story player's story, the id held by MWPlayerManager and
// the video deck. Two of them may name the same story; the sets drop the duplicate.
MWCacheCleanController::Spared MWCacheCleanController::sparedNow() {
    STORYAPP_DCHECK_MAIN_THREAD();
    Spared spared;
    if (auto story = MWPlayerHelper::currentStoryData()) {
        spared.storyIDs.insert(story->storyIDText());
        if (story->isVideoItem()) spared.videoFiles.insert(story->storyIDText() + "_save.mp4");
    }
    if (auto playing = MWPlayerManager::sharedInstance()->playingStoryId()) spared.storyIDs.insert(*playing);
    // lastRequest() alone is not enough: the request counts only while the deck is playing. Video
    // "55" gives the file name "55_save.mp4".
    if (auto deck = ClipDeck::shared(); deck && deck->isPlaying() && deck->lastRequest()) {
        spared.videoFiles.insert(deck->lastRequest()->videoID + "_save.mp4");
    }
    return spared;
}

void MWCacheCleanController::cleanCache(const Spared& spared) {
    const std::string cacheFolder = MWUtilityClass::getStoryCacheFolderPath();
    const std::string listPath = MWPlayCache::cacheListPath();
    // Noted before anything is deleted, so that a cleaning does not create a list file where there
    // was none.
    const bool hasList = core::files::exists(listPath);
    core::Json list = hasList ? MWPlayCache::readCacheList() : core::Json::array();

    for (const auto& name : core::files::list(cacheFolder)) {
        if (!nameEndsWith(name, ".mp3")) continue;
        const auto id = storyIDOfCacheFile(name);
        // A name without an id, such as "stray.mp3", cannot be matched to a playing story and is
        // deleted; it just has no key to remove.
        if (id && spared.storyIDs.count(*id)) continue;
        if (!core::files::remove(cacheFolder + "/" + name) || !id) continue;
        // Goes through the whole list, so duplicate keys go too; erase() returns the next
        // position, hence no step after it. "cache_0_11.mp3" and "cache_2_11.mp3" share the key
        // "11": the first deletion removes it and the second finds nothing. The exact comparison
        // leaves "55_save.mp4" alone.
        for (auto it = list.begin(); it != list.end();) {
            it = it->is_string() && it->get<std::string>() == *id ? list.erase(it) : it + 1;
        }
    }
    if (hasList) (void)MWPlayCache::writeCacheList(list);

    // keep() returning true means the file stays. Subfolders stay as well, and a failed deletion
    // does not stop the loop.
    auto removeFiles = [](const std::string& folder, auto keep) {
        for (const auto& name : core::files::list(folder)) {
            const std::string path = folder + "/" + name;
            if (!keep(name) && core::files::isRegularFile(path)) (void)core::files::remove(path);
        }
    };
    removeFiles(MWUtilityClass::getImageCacheFolderPath(),
                [](const std::string& name) { return nameEndsWith(name, "_banner"); });
    // Here the default is to keep: only ".lrc" files may go. With story 99 spared, "99_V2.lrc" and
    // "notes.txt" stay and "11_V2.lrc" goes.
    removeFiles(lyricsCacheFolder(), [&spared](const std::string& name) {
        if (!nameEndsWith(name, ".lrc")) return true;
        for (const auto& id : spared.storyIDs) {
            if (isLyricOf(name, id)) return true;
        }
        return false;
    });
    removeFiles(MWUtilityClass::getVideoCacheFolderPath(),
                [&spared](const std::string& name) { return spared.videoFiles.count(name) > 0; });
}

// Must run after the deletion, since the labels show what is on disk at this moment.
void MWCacheCleanController::cleanCacheOver() {
    STORYAPP_DCHECK_MAIN_THREAD();
    cleaning_ = false;
    removeWaitingView();
    updateLabelContent();
}

void MWCacheCleanController::showWaitingView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (waitingView_) return;
    waitingView_ = std::make_shared<ui::AlertView>("删除中");
    // The spinner is the alert's extra view: under the title, the alert growing to hold it. Grey, as white
    // spokes would not show on the alert's light face.
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
    spinner->setColor(ui::Color::gray());
    // Only the x position counts here, (width - 37) / 2; the alert itself moves its content view
    // below the title.
    spinner->setFrame(ui::Rect((waitingView_->bounds().width() - 37) / 2, 0, 37, 37));
    spinner->startAnimating();
    waitingView_->setContentView(spinner);
    waitingView_->show();
}

void MWCacheCleanController::removeWaitingView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!waitingView_) return;
    // The alert was made from a title alone, so the button index given here has no handler in this
    // class. The reset lets showWaitingView() build a new one next time.
    waitingView_->dismissWithClickedButtonIndex(0, true);
    waitingView_.reset();
}

void MWCacheCleanController::registerAsDiskAlertOpener() {
    MWDownLoadManager::setCacheCleanScreenOpener([] { jumpToSetUpController(); });
}

// Handed out by reference so that the root can assign it. The object is never deleted, so no
// destructor can run at exit before a late call.
std::function<std::shared_ptr<ui::TabBarController>()>& MWCacheCleanController::rootTabBar() {
    // Set once at launch and kept for the whole run.
    static auto* tabs = new std::function<std::shared_ptr<ui::TabBarController>()>();
    return *tabs;
}

void MWCacheCleanController::jumpToSetUpController() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& rootTabs = rootTabBar();
    auto tabs = rootTabs ? rootTabs() : nullptr;
    if (!tabs) return;
    constexpr int kMyTab = 3;
    // Tested before anything changes: with three tabs or fewer the selected tab stays as it is and
    // index 3 is not read.
    if (static_cast<int>(tabs->viewControllers().size()) <= kMyTab) return;
    tabs->setSelectedIndex(kMyTab);
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[kMyTab]);
    if (!nav) return;
    // Going back to the root first keeps repeated answers from stacking several of these screens;
    // without animation, only the push is seen moving.
    nav->popToRootViewController(false);
    nav->pushViewController(std::make_shared<MWCacheCleanController>(), true);
}
