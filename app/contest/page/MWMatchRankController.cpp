/*
 * Builds the contest screen and keeps its tabs, pager and pages in step. A running contest gets an
 * introduction panel, tabs and a sliding pager; any other gets the overall ranking alone. A tab
 * tap goes through the controller to scrollToPage(), and a swipe to another page ends there too.
 * When the slide is over, slideEnded() has the controller tell the old page it is hidden and the
 * new one it is shown. One index serves as tab tag, page position and title place, so their orders
 * must agree.
 */
#include "app/contest/page/MWMatchRankController.h"

#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/foundation/MWDateCategories.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/MWUMengABTest.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

namespace {
constexpr double kMatchPagePanelHeight = 60;
constexpr double kMatchPageTabHeight = 36;
constexpr double kMatchPageBottomBarHeight = 50;
const ui::Color kMatchPageTabGreen = ui::Color::rgb(45, 138, 60); // white titles read on it
// The index is the tab's tag and also the page's place in viewDidLoad's page list; reordering one
// means reordering the other. The fourth title is used only with a reference page.
const char* const kMatchPageTabTitles[] = {"最热", "最新", "排行榜", "参考音频"};
} // namespace

// ---- BGVTabView ----

BGVTabView::BGVTabView(ui::Rect frame, std::weak_ptr<BGVTabViewDelegate> delegate, bool isReferenceAudioExist)
    : ui::View(frame), delegate_(std::move(delegate)) {
    const int count = isReferenceAudioExist ? 4 : 3;
    // One point is left between tabs: 320 points and four tabs give (320 - 3) / 4 = 79.25 each, at
    // 0, 80.25, 160.5 and 240.75, and the last ends at 320.
    const double width = (frame.width() - (count - 1)) / count;
    for (int i = 0; i < count; ++i) {
        auto tab = ui::make<ui::Button>(ui::Rect(i * (width + 1), 0, width, frame.height()));
        tab->setTitle(kMatchPageTabTitles[i]);
        tab->setTag(i);
        tabs_.push_back(tab);
        addSubview(tab);
    }
    switchToTab(-1);
}

std::shared_ptr<BGVTabView> BGVTabView::initWithFrame(ui::Rect frame,
                                                      std::weak_ptr<BGVTabViewDelegate> delegate,
                                                      bool isReferenceAudioExist) {
    auto view = std::make_shared<BGVTabView>(frame, std::move(delegate), isReferenceAudioExist);
    // The handlers need a shared view, which the constructor does not have yet. They hold it
    // weakly, because the view owns the tabs and the tabs own the handlers; a strong capture would
    // keep all of them alive.
    std::weak_ptr<BGVTabView> weak = view;
    for (const auto& tab : view->tabs_) {
        tab->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->onClickTab(sender.tag());
        });
    }
    return view;
}

// Only repaints and records the tag; it never tells the delegate, so the controller can call it
// from didAppearPage() without starting another slide.
void BGVTabView::switchToTab(int tag) {
    currentTag_ = tag;
    for (const auto& tab : tabs_) {
        const bool selected = tab->tag() == tag;
        tab->setBackgroundColor(selected ? kMatchPageTabGreen : ui::Color::whiteColor());
        tab->setTitleColor(selected ? ui::Color::whiteColor() : ui::Color::black());
    }
}

// switchToTab() takes any tag: after -1, or 3 with three tabs, currentTag_ matches but no tab is
// lit.
bool BGVTabView::isSelected(int tag) const {
    return currentTag_ == tag && tag >= 0 && static_cast<size_t>(tag) < tabs_.size();
}

void BGVTabView::onClickTab(int tag) {
    // The delegate goes first: the controller compares the tag with currentTag_ and slides only
    // when they differ. Switched first, they would be equal and the pager would stay put.
    if (auto d = delegate_.lock()) d->onClickTab(tag);
    switchToTab(tag);
}

// ---- MWGVContentView ----

MWGVContentView::MWGVContentView(ui::Rect frame, std::vector<std::shared_ptr<MWGVBaseView>> views,
                                 std::weak_ptr<MWGVContentViewDelegate> delegate)
    : ui::View(frame), views_(std::move(views)), delegate_(std::move(delegate)) {
    // The pager follows its height (the page is built at the screen's size and then fitted under the bar);
    // the pages keep their width and place, side by side.
    scrollView_ = ui::make<ui::ScrollView>(ui::Rect(0, 0, frame.width(), frame.height()));
    scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    scrollView_->setPagingEnabled(true);
    for (size_t i = 0; i < views_.size(); ++i) {
        views_[i]->setFrame(
            ui::Rect(frame.width() * static_cast<double>(i), 0, frame.width(), frame.height()));
        views_[i]->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
        scrollView_->addSubview(views_[i]);
    }
    scrollView_->setContentSize(ui::Size{frame.width() * static_cast<double>(views_.size()), frame.height()});
    addSubview(scrollView_);
}

std::shared_ptr<MWGVContentView>
MWGVContentView::initWithFrame(ui::Rect frame, std::vector<std::shared_ptr<MWGVBaseView>> views,
                               std::weak_ptr<MWGVContentViewDelegate> delegate) {
    auto view = std::make_shared<MWGVContentView>(frame, std::move(views), std::move(delegate));
    view->scrollView_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(view));
    return view;
}

void MWGVContentView::scrollToPage(int index) {
    if (index < 0 || static_cast<size_t>(index) >= views_.size()) return;
    // At rest the current page is refused, during a slide the running target. Sliding from 0 to 2,
    // a second request for 2 is dropped, while one for 0 or 1 replaces the slide.
    if (slideTarget_ < 0 ? index == currentPage_ : index == slideTarget_) return;
    // During a slide the pages still show currentPage's list: asked back to it, the pager slides back and
    // tells nothing.
    slideTarget_ = index;
    // Numbers the slide so that slideEnded() can tell a replaced one: if slide 5 gives way to
    // slide 6, the completion carrying 5 is ignored.
    const uint64_t slide = ++slides_;
    std::weak_ptr<MWGVContentView> weak = std::static_pointer_cast<MWGVContentView>(shared_from_this());
    scrollView_->animateContentOffset(ui::Point{bounds().width() * index, 0}, kPageSlideDuration,
                                      [weak, slide](bool) {
                                          if (auto self = weak.lock()) self->slideEnded(slide);
                                      });
}

void MWGVContentView::slideEnded(uint64_t slide) {
    if (slide != slides_ || slideTarget_ < 0) return;
    const int old = currentPage_;
    const int index = slideTarget_;
    slideTarget_ = -1;
    // A slide that returned to the page it left ends here silently. From 0 to 2 the delegate hears
    // didDisappearPage(0), then didAppearPage(2), and page 1 in between hears nothing.
    if (index == old) return;
    if (auto d = delegate_.lock()) {
        d->didDisappearPage(old);
        d->didAppearPage(index);
    }
    currentPage_ = index;
}

void MWGVContentView::scrollViewWillBeginDragging(ui::ScrollView&) {
    // The finger has the pages now: where it leaves them decides the page.
    slideTarget_ = -1;
    // Clearing the target alone would not do: once another slide has set one, a late completion of
    // the interrupted slide would pass for its end.
    ++slides_;
}

void MWGVContentView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const double width = bounds().width();
    if (width <= 0) return;
    // Rounds to the nearest page, a half going up. At width 320, offset 479 gives floor(0.997) + 1
    // = 1 and offset 480 gives floor(1) + 1 = 2.
    const int page = static_cast<int>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
    if (page == currentPage_) return;
    if (auto d = delegate_.lock()) d->didSwipPageStatistics(page);
    scrollToPage(page);
}

// ---- MWGVIntroductionView ----

MWGVIntroductionView::MWGVIntroductionView(ui::Rect frame, std::shared_ptr<MWMatchData> data)
    : ui::View(frame), viewdata_(std::move(data)) {
    bgView_ = ui::make<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    bgView_->setImageNamed("detail_bg_view.png");
    // The tap recognizer from initWithFrame() sits on this view, so it has to take touches.
    bgView_->setUserInteractionEnabled(true);
    addSubview(bgView_);
    auto title = ui::make<ui::Label>(ui::Rect(10, 4, 200, 18));
    title->setFont(ui::Font::boldSystem(14));
    title->setText("比赛简介");
    addSubview(title);
    infoLabel_ = ui::make<ui::Label>(ui::Rect(10, 22, frame.width() - 40, frame.height() - 24));
    infoLabel_->setFont(ui::Font::system(12));
    infoLabel_->setNumberOfLines(2);
    addSubview(infoLabel_);
    auto arrow = ui::make<ui::ImageView>(ui::Rect(frame.width() - 24, (frame.height() - 16) / 2, 10, 16));
    arrow->setImageNamed("detail_btn.png");
    addSubview(arrow);
    updateView();
}

std::shared_ptr<MWGVIntroductionView> MWGVIntroductionView::initWithFrame(ui::Rect frame,
                                                                          std::shared_ptr<MWMatchData> data) {
    auto view = std::make_shared<MWGVIntroductionView>(frame, std::move(data));
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(view, &MWGVIntroductionView::detailButtonPressed);
    view->bgView_->addGestureRecognizer(tap);
    return view;
}

void MWGVIntroductionView::updateView() {
    infoLabel_->setText(viewdata_ ? viewdata_->desc.value_or("") : "");
}

void MWGVIntroductionView::detailButtonPressed() {
    auto d = delegate_.lock();
    if (!d) return;
    // Stays hidden until the controller's viewWillAppear() shows it again, normally on the way
    // back from the detail page. Without a delegate the method has returned already, so the panel
    // keeps its background.
    bgView_->setHidden(true);
    d->checkDetailBtnPressedWithData(viewdata_);
}

// ---- MWMatchRankController ----

MWMatchRankController::MWMatchRankController() {
    setHidesBottomBarWhenPushed(true);
}

// Both ends are excluded: with whole-number times and a contest from 100 to 200, it runs from 101
// to 199.
bool MWMatchRankController::isRunningAt(const MWMatchData& match, uint64_t now) {
    const auto n = static_cast<double>(now);
    return match.beginTime < n && n < match.endTime;
}

// One hook for the whole program, assigned through the returned reference. While it is empty,
// canjia() does nothing and reports no event; playEntries() below works the same way for
// playStoryIndex().
MWMatchRankController::JoinHook& MWMatchRankController::joinContest() {
    static JoinHook hook;
    return hook;
}

MWMatchRankController::PlayHook& MWMatchRankController::playEntries() {
    static PlayHook hook;
    return hook;
}

void MWMatchRankController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    setBackIconButton();
    // Settled once, since the views built below depend on it; playStoryIndex() asks the clock
    // again. Without a match it is false, which gives the layout of an ended contest.
    running_ = businessData_ && isRunningAt(*businessData_, MWDateCategories::nowTimeStamp());
    // The A/B order is settled here (the first contest page makes the local pick); the page still opens on
    // the hottest list.
    isNewRankDefault_ = MWUMengABTest::defaultMatchRankType() == MWUMengABTest::kOrderNew;
    const double width = root->bounds().width();
    const double height = root->bounds().height();
    const double pagesBottom = height - kMatchPageBottomBarHeight;
    // Built at the screen's size, the page is then fitted under the navigation bar: the lists take the
    // change of height and the join bar stays at the foot.
    constexpr unsigned kFillsHeight = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
    auto self = std::static_pointer_cast<MWMatchRankController>(shared_from_this());
    auto pageDelegate = std::static_pointer_cast<MWGVBaseViewDelegate>(self);

    if (running_) {
        introductionView_ =
            MWGVIntroductionView::initWithFrame(ui::Rect(0, 0, width, kMatchPagePanelHeight), businessData_);
        introductionView_->setDelegate(std::static_pointer_cast<MWUploadIntroductionViewDelegate>(self));
        root->addSubview(introductionView_);
        // On a root 568 points high, the pages start at 60 + 36 = 96 and end at 568 - 50 = 518,
        // which leaves them 422.
        const double top = kMatchPagePanelHeight + kMatchPageTabHeight;
        const ui::Rect pageFrame(0, 0, width, pagesBottom - top);
        totalView_ = MWMatchTotalView::initWithFrame(pageFrame, businessData_, 0);
        hotView_ = MWMatchHotView::initWithFrame(pageFrame, businessData_);
        newView_ = MWMatchNewView::initWithFrame(pageFrame, businessData_);
        // The order fixes the page indexes and has to follow kMatchPageTabTitles: 0 hottest, 1
        // newest, 2 overall.
        std::vector<std::shared_ptr<MWGVBaseView>> pages{hotView_, newView_, totalView_};
        if (businessData_->hasHot) {
            referenceView_ = MWReferenceAudioView::initWithFrame(pageFrame, businessData_);
            pages.push_back(referenceView_);
        }
        for (const auto& page : pages)
            page->setDelegate(pageDelegate);
        contentView_ =
            MWGVContentView::initWithFrame(ui::Rect(0, top, width, pagesBottom - top), pages,
                                           std::static_pointer_cast<MWGVContentViewDelegate>(self));
        contentView_->setAutoresizingMask(kFillsHeight);
        root->addSubview(contentView_);
        // The same hasHot decides the fourth page and the fourth tab. With a tab but no page,
        // scrollToPage(3) would refuse while the tab lit up.
        tabView_ = BGVTabView::initWithFrame(ui::Rect(0, kMatchPagePanelHeight, width, kMatchPageTabHeight),
                                             std::static_pointer_cast<BGVTabViewDelegate>(self),
                                             businessData_->hasHot);
        root->addSubview(tabView_);
    } else {
        totalView_ = MWMatchTotalView::initWithFrame(ui::Rect(0, 0, width, pagesBottom), businessData_, 0);
        totalView_->setDelegate(pageDelegate);
        totalView_->setAutoresizingMask(kFillsHeight);
        root->addSubview(totalView_);
    }

    auto bar = ui::make<ui::View>(ui::Rect(0, pagesBottom, width, kMatchPageBottomBarHeight));
    bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    joinButton_ = ui::make<ui::Button>(ui::Rect((width - 200) / 2, 5, 200, 40));
    joinButton_->setImageNamed("recordButton.png");
    joinButton_->setAccessibilityLabel("参赛"); // the picture's own word, for tools that tap by text
    bar->addSubview(joinButton_);
    root->addSubview(bar);
    if (running_) {
        std::weak_ptr<MWMatchRankController> weak = self;
        joinButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            if (auto page = weak.lock()) page->canjia();
        });
        tabView_->switchToTab(0);
        // scrollToPage() tells nothing for a page that is already current, so the first page is
        // told directly that it is shown.
        didAppearPage(0);
        contentView_->scrollToPage(0);
    } else {
        joinButton_->setImageNamed("match_end_view.png", ui::ControlStateDisabled);
        joinButton_->setEnabled(false);
        // There is no pager to announce the only page, so it is told here.
        totalView_->didAppear();
    }
}

void MWMatchRankController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    MWUMengABTest::beginMatchRank();
    if (businessData_) setNavBarTitle(businessData_->title.value_or(""));
    // Every page there is (an ended contest has the overall one only) loads from the cache or asks; coming
    // back from an entry page refreshes a stale list or retries a failed one.
    for (const auto& page :
         std::vector<std::shared_ptr<MWGVBaseView>>{hotView_, newView_, totalView_, referenceView_})
        if (page) page->didAppear();
    if (introductionView_) introductionView_->bgView()->setHidden(false);
}

void MWMatchRankController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // Called before the return below, so beginMatchRank() is also matched for an ended contest,
    // which has no pager.
    MWUMengABTest::endMatchRank();
    if (!contentView_) return;
    for (const auto& page : contentView_->views())
        page->didDisappear();
}

// Null for an ended contest and for an index out of range; didAppearPage() and didDisappearPage()
// then do nothing.
std::shared_ptr<MWGVBaseView> MWMatchRankController::pageAt(int index) const {
    if (!contentView_ || index < 0 || static_cast<size_t>(index) >= contentView_->views().size())
        return nullptr;
    return contentView_->views()[static_cast<size_t>(index)];
}

void MWMatchRankController::onClickTab(int tag) {
    // A tap on the lit tab is ignored. During a slide from 0 to 2 tab 2 is already lit, so a tap
    // on 0 gets through and turns the pager back.
    if (tabView_ && tabView_->currentTag() != tag && contentView_) contentView_->scrollToPage(tag);
}

void MWMatchRankController::didAppearPage(int index) {
    auto page = pageAt(index);
    if (!page) return;
    // After a swipe this is what moves the highlight. tabView_ needs no check: pageAt() finds a
    // page only with a pager, and viewDidLoad() creates the two together.
    tabView_->switchToTab(index);
    page->didAppear();
}

void MWMatchRankController::didDisappearPage(int index) {
    if (auto page = pageAt(index)) page->didDisappear();
}

void MWMatchRankController::playStoryIndex(int index,
                                           const std::vector<std::shared_ptr<MWGVMetaData>>& playList) {
    auto nav = navigationController();
    if (!nav || !businessData_ || !playEntries()) return;
    // Asked anew, because the contest can end while this page is open.
    const bool running = isRunningAt(*businessData_, MWDateCategories::nowTimeStamp());
    playEntries()(*nav, businessData_, index, playList, running);
    MWStatHelper::reportEvent("MWStat_4_3_babyvoice_game_audio_play");
}

void MWMatchRankController::openDetailPage() {
    auto nav = navigationController();
    if (!nav || !businessData_) return;
    auto page = MWOneActivityWholeDetailViewController::initWithActiviyId(
        static_cast<uint32_t>(businessData_->activityId));
    page->setNotShowJumpLink(true);
    nav->pushViewController(page, true);
}

// Ignores the match handed in: the panel was built with businessData_, which openDetailPage()
// uses.
void MWMatchRankController::checkDetailBtnPressedWithData(const std::shared_ptr<MWMatchData>&) {
    openDetailPage();
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyMatchDetailClicked");
}

// Opens the same page as the panel's tap but reports no event.
void MWMatchRankController::oneMatchInfoDetailClick() {
    openDetailPage();
}

void MWMatchRankController::canjia() {
    auto nav = navigationController();
    if (!nav || !businessData_ || !joinContest()) return;
    joinContest()(*nav, businessData_);
    MWStatHelper::reportEvent("MWStat_4_3_babyvoice_game_join");
}
