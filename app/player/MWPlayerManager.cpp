/*
 * Keeps the riddle, good-sound and local-record playing pages and tracks which one is active.
 * Taking a page through its getter makes it when missing, stops the other two and sets the play
 * mode; pausing, resuming and opening then switch on that mode. Pages are reached through the
 * hooks in playPages(), and an unset hook turns its step into a no-op. Page pointers belong to the
 * main thread, while the mode and the two playing ids are guarded by mutex_.
 */
#include "app/player/MWPlayerManager.h"

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWAStory.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"

namespace {

// Never destroyed, so a late reader on another thread never meets a destroyed slot. The pages' destructors
// may reach back for the registry when it is dropped (outside the slot's lock).
core::SharedSlot<MWPlayerManager>& playerManagerSlot() {
    static auto* slot = new core::SharedSlot<MWPlayerManager>();
    return *slot;
}

// Compares by pointer identity, so a second page of the same class does not count. Callers rule
// out a null page first.
bool stackContains(const ui::NavigationController& nav, const std::shared_ptr<ui::ViewController>& page) {
    for (const auto& c : nav.viewControllers()) {
        if (c == page) {
            return true;
        }
    }
    return false;
}

// An operation of the page hooks on a page that may be missing: nothing without the page or the hook.
template <class Page, class... Args>
void send(const std::function<void(Page&, Args...)>& operation, const std::shared_ptr<Page>& page,
          Args... args) {
    if (page && operation) {
        operation(*page, args...);
    }
}

// A missing page or an unset isPlaying hook counts as not playing.
template <class Page>
bool isPlaying(const MWPlayerManager::PageHooks<Page>& hooks, const std::shared_ptr<Page>& page) {
    return page && hooks.isPlaying && hooks.isPlaying(*page);
}

// The hook gets the shared pointer itself, not a reference as in send(). The result is null when
// the page or the hook is missing, and callers take that as nothing to show.
template <class Page>
std::shared_ptr<ui::ViewController> screenOf(const MWPlayerManager::PageHooks<Page>& hooks,
                                             const std::shared_ptr<Page>& page) {
    return page && hooks.screen ? hooks.screen(page) : nullptr;
}

// The kept page, made when missing (and a maker is set).
template <class Page>
const std::shared_ptr<Page>& keep(const MWPlayerManager::PageHooks<Page>& hooks,
                                  std::shared_ptr<Page>& page) {
    if (!page && hooks.make) {
        page = hooks.make();
    }
    return page;
}

} // namespace

MWPlayerManager::MWPlayerManager() {
    // The handler captures no `this`: it goes through the static logout(), which looks up the
    // shared object when the notification arrives.
    logoutObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWAccountWillLogoutNotification, [](const core::Notification& n) { MWPlayerManager::logout(n); });
}

MWPlayerManager::~MWPlayerManager() = default;

std::shared_ptr<MWPlayerManager> MWPlayerManager::sharedInstance() {
    return playerManagerSlot().get();
}

// Drops only the slot's own reference; a caller still holding the pointer from sharedInstance()
// keeps that object alive.
void MWPlayerManager::destroySharedInstance() {
    playerManagerSlot().reset();
}

void MWPlayerManager::logout(const core::Notification&) {
    sharedInstance()->stopNetRecord();
}

MWPlayerManager::PlayPages& MWPlayerManager::playPages() {
    // Set once at launch and kept for the whole run.
    static auto* pages = new PlayPages();
    return *pages;
}

// ---- Taking a page ----

std::shared_ptr<MWRiddlePlayerController> MWPlayerManager::riddlePlayer() {
    // Not a plain read: each call stops the other two pages and switches the mode, so code that
    // only wants to look at the page must use riddlePlayer_. The stopped pages stay kept and can
    // be taken again later.
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& pages = playPages();
    keep(pages.riddle, riddlePlayer_);
    send(pages.goodSound.stopStory, goodSoundPlayer_);
    send(pages.record.stopStory, newRecordPlayer_);
    setControler_play_mode(PlayModeRiddle);
    return riddlePlayer_;
}

std::shared_ptr<MWNewGoodSoundPlayView> MWPlayerManager::goodSoundPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& pages = playPages();
    // The riddle page is stopped before this page is made, while the record page is stopped after.
    // The mode changes even when no maker is set and the result is null.
    send(pages.riddle.stopStory, riddlePlayer_);
    keep(pages.goodSound, goodSoundPlayer_);
    send(pages.record.stopStory, newRecordPlayer_);
    setControler_play_mode(PlayModeContestEntry);
    return goodSoundPlayer_;
}

std::shared_ptr<MWNewRecordLocalPlayView> MWPlayerManager::newRecordPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& pages = playPages();
    send(pages.riddle.stopStory, riddlePlayer_);
    keep(pages.record, newRecordPlayer_);
    send(pages.goodSound.stopStory, goodSoundPlayer_);
    setControler_play_mode(PlayModeRecord);
    return newRecordPlayer_;
}

// Only swaps the pointer: no page is stopped and the mode stays as it was. After a null, the next
// riddlePlayer() makes a new page if a maker is set.
void MWPlayerManager::setRiddlePlayer(std::shared_ptr<MWRiddlePlayerController> page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    riddlePlayer_ = std::move(page);
}

void MWPlayerManager::setGoodSoundPlayer(std::shared_ptr<MWNewGoodSoundPlayView> page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    goodSoundPlayer_ = std::move(page);
}

void MWPlayerManager::setNewRecordPlayer(std::shared_ptr<MWNewRecordLocalPlayView> page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    newRecordPlayer_ = std::move(page);
}

// ---- Pause and resume ----

bool MWPlayerManager::pauseBtPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& pages = playPages();
    switch (controler_play_mode()) {
    case PlayModeRiddle: {
        // False comes back only when the riddle was playing and has just been told to pause. With
        // a playing riddle the result is false; a second call, once the page reports it is no
        // longer playing, gives true. The other modes return true whether or not anything was
        // playing.
        bool result = true;
        if (isPlaying(pages.riddle, riddlePlayer_)) {
            send(pages.riddle.pauseStory, riddlePlayer_);
            result = false;
        }
        // The good-sound page is paused in riddle mode too, and this does not affect the result.
        send(pages.goodSound.pauseStory, goodSoundPlayer_);
        return result;
    }
    case PlayModeContestEntry:
        send(pages.goodSound.pauseStory, goodSoundPlayer_);
        return true;
    case PlayModeRecord:
        send(pages.record.pauseStory, newRecordPlayer_);
        return true;
    default:
        return true;
    }
}

void MWPlayerManager::startBtPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& pages = playPages();
    switch (controler_play_mode()) {
    case PlayModeRecord:
        send(pages.record.resumeStory, newRecordPlayer_);
        break;
    case PlayModeContestEntry:
        send(pages.goodSound.resumeStory, goodSoundPlayer_);
        break;
    case PlayModeRiddle:
        // Uses the getter, unlike the two cases above: a missing riddle page is made here, and the
        // other two pages are stopped before the riddle resumes. The other modes do nothing when
        // their page is missing.
        send(pages.riddle.resumeStory, riddlePlayer());
        break;
    default:
        break;
    }
}

// ---- Opening the active page ----

void MWPlayerManager::enterPlayingViewButtonPressed(const std::shared_ptr<ui::NavigationController>& nav) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& pages = playPages();
    switch (controler_play_mode()) {
    case PlayModeRecord: {
        // The mode is only set by taking the page, so the page exists; a mode set by hand without one has
        // nothing to show.
        auto page = screenOf(pages.record, newRecordPlayer_);
        if (!page) {
            return;
        }
        // Sent before the navigation checks, so the page is reopened even when nav is null or
        // nothing gets pushed.
        send(pages.record.reopen, newRecordPlayer_, false);
        const auto top = nav ? nav->topViewController() : nullptr;
        // Besides this very page anywhere in the stack, a top screen that isOne recognises also
        // blocks the push, so a different record page on top is not covered by this one.
        if (!nav || stackContains(*nav, page) || (top && pages.record.isOne && pages.record.isOne(*top))) {
            return;
        }
        nav->pushViewController(page, true);
        break;
    }
    case PlayModeContestEntry: {
        auto page = screenOf(pages.goodSound, goodSoundPlayer_);
        if (!page) {
            return;
        }
        send(pages.goodSound.reopen, goodSoundPlayer_, false);
        if (!nav) {
            return;
        }
        // A page already in the stack is returned to by popping what lies above it; pushing it
        // again would put the same controller in the stack twice.
        if (stackContains(*nav, page)) {
            nav->popToViewController(page, true);
        } else {
            nav->pushViewController(page, true);
        }
        break;
    }
    case PlayModeRiddle: {
        auto page = screenOf(pages.riddle, riddlePlayer_);
        if (!page) {
            return;
        }
        send(pages.riddle.reopen, riddlePlayer_, false);
        // When the riddle page is already in the stack nothing moves, even if other screens lie
        // above it; only the good-sound case pops back.
        if (nav && !stackContains(*nav, page)) {
            nav->pushViewController(page, true);
        }
        break;
    }
    default:
        break;
    }
}

std::shared_ptr<ui::ViewController> MWPlayerManager::playingController() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& pages = playPages();
    switch (controler_play_mode()) {
    case PlayModeRecord:
        send(pages.record.reopen, newRecordPlayer_, false);
        return screenOf(pages.record, newRecordPlayer_);
    case PlayModeContestEntry:
        // Good sound is reopened with true here but with false in enterPlayingViewButtonPressed;
        // the other two pages get false in both places.
        send(pages.goodSound.reopen, goodSoundPlayer_, true);
        return screenOf(pages.goodSound, goodSoundPlayer_);
    case PlayModeRiddle:
        send(pages.riddle.reopen, riddlePlayer_, false);
        return screenOf(pages.riddle, riddlePlayer_);
    default:
        return nullptr;
    }
}

void MWPlayerManager::showTabView(bool show) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (const auto& shower = tabBarShower()) {
        shower(show);
    }
}

std::function<void(bool show)>& MWPlayerManager::tabBarShower() {
    // Set once at launch and kept for the whole run.
    static auto* shower = new std::function<void(bool show)>();
    return *shower;
}

// ---- Plain fields ----

int32_t MWPlayerManager::controler_play_mode() const {
    // The lock covers this one read. Callers switch on the returned copy, so a mode set from
    // another thread meanwhile does not change the branch already taken.
    std::lock_guard lock(mutex_);
    return playMode_;
}

void MWPlayerManager::setControler_play_mode(int32_t mode) {
    std::lock_guard lock(mutex_);
    playMode_ = mode;
}

std::optional<std::string> MWPlayerManager::playingStoryId() const {
    // Returns a copy made under the lock, so the caller never holds a reference into a string that
    // a setter may be replacing. The two ids and the mode are locked one call at a time, so
    // reading them in turn gives no joint snapshot.
    std::lock_guard lock(mutex_);
    return playingStoryId_;
}

void MWPlayerManager::setPlayingStoryId(std::optional<std::string> id) {
    std::lock_guard lock(mutex_);
    playingStoryId_ = std::move(id);
}

std::optional<std::string> MWPlayerManager::playingRecordId() const {
    std::lock_guard lock(mutex_);
    return playingRecordId_;
}

void MWPlayerManager::setPlayingRecordId(std::optional<std::string> id) {
    std::lock_guard lock(mutex_);
    playingRecordId_ = std::move(id);
}
