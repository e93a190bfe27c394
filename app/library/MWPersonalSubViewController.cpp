/*
 * Keeps an audio/video tab strip on top of a table screen, using the view tree as the only record
 * of it. Adding, removing and looking it up all go through one tag, so no member can fall out of
 * step with what is shown.
 */
#include "app/library/MWPersonalSubViewController.h"

#include "platform/core/ThreadChecker.h"

MWPersonalSubViewController::MWPersonalSubViewController() = default;
MWPersonalSubViewController::~MWPersonalSubViewController() = default;

void MWPersonalSubViewController::viewDidLoad() {
    MWBaseTableViewController::viewDidLoad();
    tableView()->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
}

void MWPersonalSubViewController::showAudioAndVideoTab() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto root = view();
    if (root->viewWithTag(kTopTabBarTag)) {
        return;
    }
    const ui::Rect b = root->bounds();
    auto tabs =
        MWTopTabBarView::initWithFrame(ui::Rect(b.origin.x, b.origin.y, b.size.width, kTopTabBarHeight));
    tabs->setTag(kTopTabBarTag);
    tabs->initTabWithTitleInHistory();
    // Any nonzero localType starts on video, not just 1.
    tabs->setTabStatus(localType_ != 0 ? MWTopTabBarView::kTabVideo : MWTopTabBarView::kTabAudio);
    tabs->setTabBarStatus();
    // The delegate interface is a second base class, so the shared pointer is cast across to it at
    // run time.
    tabs->setTabBarDelegate(std::dynamic_pointer_cast<MWTopTabBarDelegate>(shared_from_this()));
    root->addSubview(tabs);
}

void MWPersonalSubViewController::removeAudioAndVideoTab() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto tabs = view()->viewWithTag(kTopTabBarTag)) {
        tabs->removeFromSuperview();
    }
}

std::shared_ptr<MWTopTabBarView> MWPersonalSubViewController::topTabBarView() const {
    // Asking before the view is loaded answers null without touching view().
    if (!isViewLoaded()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<MWTopTabBarView>(
        const_cast<MWPersonalSubViewController*>(this)->view()->viewWithTag(kTopTabBarTag));
}
