/*
 * Gives each album screen its own set of story actions and passes the screen's calls on to it.
 * Each forwarded call goes through actionsFor, which drops the entries of closed screens and then
 * finds or makes the caller's entry. In the other direction the actions reach the screen through
 * ScreenHost, which locks it for each call and answers with empty or zero values once it is gone.
 * The entry is what keeps the host alive, because the actions hold it only weakly.
 */
#include "app/catalogue/MWOneBookStoryActionsBridge.h"

#include <algorithm>

#include "app/catalogue/MWBatchView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"

namespace {

// itemArray returns a reference, so the answer for a closed screen needs an object that outlives
// the call; this static one is shared by all hosts.
const MWCacheArray& noItems() {
    static const MWCacheArray empty;
    return empty;
}

} // namespace

// ---- ScreenHost ----

bool MWOneBookStoryActionsBridge::ScreenHost::isVideo() const {
    auto s = screen_.lock();
    return s && s->isVideo();
}

std::string MWOneBookStoryActionsBridge::ScreenHost::bookTitle() const {
    auto s = screen_.lock();
    return s ? s->bookTitle() : std::string();
}

bool MWOneBookStoryActionsBridge::ScreenHost::isCollectionList() const {
    auto s = screen_.lock();
    return s && s->isCollect();
}

const MWCacheArray& MWOneBookStoryActionsBridge::ScreenHost::itemArray() const {
    auto s = screen_.lock();
    // The reference points into the screen, but the lock ends on return, so it may be used only
    // while something else keeps the screen alive.
    return s ? s->itemArray() : noItems();
}

size_t MWOneBookStoryActionsBridge::ScreenHost::loadedItemCount() const {
    // The qualified call selects the base's version instead of the screen's own itemArray used
    // above: with 20 items received and 3 videos hidden, this gives 20 while the shown list has
    // 17.
    auto s = screen_.lock();
    // The base's array is every received item, videos included.
    return s ? s->MWBaseTableViewController::itemArray().size() : 0;
}

int64_t MWOneBookStoryActionsBridge::ScreenHost::netCount() const {
    auto s = screen_.lock();
    // The zero for a closed screen makes updateProgress return before it divides.
    return s ? static_cast<int64_t>(s->netCount()) : 0;
}

bool MWOneBookStoryActionsBridge::ScreenHost::isGetAll() const {
    auto s = screen_.lock();
    return s && s->isGetAll();
}

void MWOneBookStoryActionsBridge::ScreenHost::setIsGetAll(bool v) {
    if (auto s = screen_.lock()) s->setIsGetAll(v);
}

void MWOneBookStoryActionsBridge::ScreenHost::reloadTableViewDataSource() {
    if (auto s = screen_.lock()) s->reloadTableViewDataSource();
}

void MWOneBookStoryActionsBridge::ScreenHost::cancelAction() {
    if (auto s = screen_.lock()) s->cancelAction();
}

void MWOneBookStoryActionsBridge::ScreenHost::reloadTable() {
    if (auto s = screen_.lock(); s && s->tableView()) s->tableView()->reloadData();
}

void MWOneBookStoryActionsBridge::ScreenHost::setDownloadAllTitle(const std::string& title) {
    auto s = screen_.lock();
    // The batch row may not be there yet; the title is then dropped, not kept for later.
    if (s && s->btOpView() && s->btOpView()->batchView()) {
        s->btOpView()->batchView()->downloadButton()->setTitle(title);
    }
}

void MWOneBookStoryActionsBridge::ScreenHost::pushViewController(
    const std::shared_ptr<ui::ViewController>& controller) {
    auto s = screen_.lock();
    // A screen outside a navigation stack has no controller, and the push is skipped.
    if (auto nav = s ? s->navigationController() : nullptr) nav->pushViewController(controller, true);
}

// ---- The bridge ----

void MWOneBookStoryActionsBridge::install() {
    MWOneBookStorysController::setAlbumStoryActions(std::make_shared<MWOneBookStoryActionsBridge>());
}

std::shared_ptr<MWOneBookStoryActions>
MWOneBookStoryActionsBridge::actionsFor(MWOneBookStorysController& screen) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // remove_if moves the live entries to the front and erase cuts off the rest, releasing the
    // hosts and actions of closed screens. There is no other cleanup, so this happens on the next
    // call from some screen.
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.screen.expired(); }),
        entries_.end());
    for (const auto& e : entries_) {
        if (e.screen.lock().get() == &screen) return e.actions;
    }
    // The screen must already be owned by a shared_ptr, otherwise shared_from_this throws; so a
    // screen can't call this from its constructor.
    auto self = std::static_pointer_cast<MWOneBookStorysController>(screen.shared_from_this());
    // The host is stored in the entry before the actions are made from it: with no other owner it
    // would die at once and the actions would do nothing.
    Entry entry{self, std::make_shared<ScreenHost>(self), nullptr};
    entry.actions = MWOneBookStoryActions::create(entry.host);
    entries_.push_back(entry);
    return entry.actions;
}

void MWOneBookStoryActionsBridge::onePress(MWOneBookStorysController& screen,
                                           const std::shared_ptr<MWAStory>& story) {
    // Kept in a local because the menu is read after the press, which replaces it. If the press
    // opens no menu, the screen is handed the earlier one again, or null.
    auto actions = actionsFor(screen);
    actions->onePress(story);
    // The screen holds the last menu too (its own menuView).
    screen.setMenuView(actions->menuView());
}

void MWOneBookStoryActionsBridge::getMoreStory(MWOneBookStorysController& screen) {
    actionsFor(screen)->getMoreStory();
}

void MWOneBookStoryActionsBridge::allLove(MWOneBookStorysController& screen) {
    actionsFor(screen)->allLove();
}

void MWOneBookStoryActionsBridge::hasGetAllInfo(MWOneBookStorysController& screen) {
    actionsFor(screen)->hasGetAllInfo();
}

void MWOneBookStoryActionsBridge::updateProgress(MWOneBookStorysController& screen) {
    actionsFor(screen)->updateProgress();
}

// Like the other forwards, this creates the screen's actions if it is the first call, even though
// it only refreshes a title.
void MWOneBookStoryActionsBridge::checkAllDownLoadButtonEnable(MWOneBookStorysController& screen) {
    actionsFor(screen)->checkAllDownLoadButtonEnable();
}
