// The crawler's parts that decide what it offers and reaches: finding a tap's view again after the tree
// changed, which views are offered as taps, what a screen is called, switches put back and pages tried
// (CrawlerSettleTest: when a step has settled; CrawlerReportTest: how the lists judge).
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "app/community/relay/RelayOAuthView.h"
#include "app/driver/AppAudit.h"
#include "app/driver/CrawlerImpl.h"
#include "app/driver/CrawlerViews.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/settings/MWSettingCell.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace crawler_test {

// Rows that each hold a button titled after the row.
class ButtonRows : public ui::TableViewDataSource {
public:
    int count = 60;
    int numberOfRowsInSection(ui::TableView&, int) override { return count; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("row");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
            auto button = ui::make<ui::Button>(ui::Rect(200, 5, 100, 34));
            cell->contentView()->addSubview(button);
        }
        auto button = std::static_pointer_cast<ui::Button>(cell->contentView()->subviews().back());
        button->setTitle("play " + std::to_string(ip.row));
        return cell;
    }
};

// Rows that make their button only when asked (as a list's rows that are never touched make none).
class DeferredButtonCell : public ui::TableViewCell {
public:
    explicit DeferredButtonCell(const std::string& id)
        : ui::TableViewCell(ui::TableViewCellStyle::Default, id) {}
    void makeDeferredControls() override {
        if (button_) return;
        button_ = ui::make<ui::Button>(ui::Rect(200, 5, 100, 34));
        button_->setTitle(title_);
        button_->addHandler(ui::ControlEventTouchUpInside,
                            [this](ui::Control&) { pressed.push_back(title_); });
        contentView()->addSubview(button_);
    }
    void setTitle(std::string title) {
        title_ = std::move(title);
        if (button_) button_->setTitle(title_);
    }
    bool hasButton() const { return button_ != nullptr; }
    static inline std::vector<std::string> pressed;

private:
    std::string title_;
    std::shared_ptr<ui::Button> button_;
};

class DeferredButtonRows : public ui::TableViewDataSource {
public:
    std::string reuseName = "row";
    int numberOfRowsInSection(ui::TableView&, int) override { return 60; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override {
        auto cell = std::static_pointer_cast<DeferredButtonCell>(table.dequeueReusableCell(reuseName));
        if (!cell) cell = std::make_shared<DeferredButtonCell>(reuseName);
        cell->setTitle("menu " + std::to_string(ip.row));
        return cell;
    }
};

class CrawlerViewsTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ui::Button> button(ui::Rect frame, const std::string& title) {
        auto b = ui::make<ui::Button>(frame);
        b->setTitle(title);
        return b;
    }
    std::vector<std::string> offered() {
        std::vector<std::string> out;
        for (const auto& c : crawler::candidates(window)) {
            out.push_back(c.action.label);
        }
        return out;
    }
};

TEST_F(CrawlerViewsTest, APathFindsTheSameViewAmongSameClassSiblingsAndNothingWhenTheTreeChanged) {
    auto panel = ui::make<ui::View>(ui::Rect(0, 0, 320, 200));
    window->addSubview(panel);
    auto first = button({0, 0, 100, 44}, "one");
    auto second = button({100, 0, 100, 44}, "two");
    panel->addSubview(first);
    panel->addSubview(ui::make<ui::Label>(ui::Rect(0, 50, 100, 20)));
    panel->addSubview(second);

    std::string path = crawler::viewPath(*second);
    EXPECT_EQ(path, "Window/View/Button[1]");
    EXPECT_EQ(crawler::findByPath(window, path), second);
    EXPECT_EQ(crawler::viewPath(*first), "Window/View/Button[0]");

    second->removeFromSuperview();
    EXPECT_EQ(crawler::findByPath(window, path), nullptr);
    EXPECT_EQ(crawler::findByPath(window, "Window/View/Button[x]"), nullptr);
    EXPECT_EQ(crawler::findByPath(window, "Other/View"), nullptr);
}

TEST_F(CrawlerViewsTest, AButtonInARowIsFoundByItsRowAfterTheTableScrolledAndReusedItsCells) {
    auto rows = std::make_shared<ButtonRows>();
    auto table = ui::make<ui::TableView>(ui::Rect(0, 0, 320, 400));
    table->setRowHeight(44);
    table->setDataSource(rows);
    window->addSubview(table);

    crawler::Candidate third;
    for (const auto& c : crawler::candidates(window)) {
        if (c.action.label == "play 3") {
            third = c;
        }
    }
    ASSERT_EQ(third.action.row, 3);
    EXPECT_EQ(third.action.path, "Window/TableView");

    // Scrolled far and back: the row's cell is another one now, maybe at another place among the
    // table's subviews.
    table->scrollToRowAtIndexPath({0, 40}, ui::TableViewScrollPosition::Top, false);
    window->layoutIfNeeded();
    table->setContentOffset({0, 44 * 2});
    window->layoutIfNeeded();
    auto found = std::dynamic_pointer_cast<ui::Button>(crawler::locate(window, third.action));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->currentTitle(), "play 3");
    EXPECT_TRUE(crawler::perform(window, third.action));

    // Rows are offered as a group, up to the cap, and the same button of every row as another.
    size_t rowActions = 0;
    std::set<std::string> groups;
    for (const auto& c : crawler::candidates(window)) {
        rowActions += c.action.kind == CrawlAction::Kind::Row ? 1 : 0;
        groups.insert(c.group);
    }
    EXPECT_EQ(rowActions, static_cast<size_t>(crawler::kMaxRowsPerTable));
    EXPECT_EQ(groups.size(), 2u);
}

// A row's control made only when first needed is offered like any other, and found again in whatever cell
// shows the row when it is tapped, even a cell that has not made it yet.
TEST_F(CrawlerViewsTest, AControlARowMakesOnlyWhenAskedIsOfferedAndTapped) {
    auto rows = std::make_shared<DeferredButtonRows>();
    auto table = ui::make<ui::TableView>(ui::Rect(0, 0, 320, 400));
    table->setRowHeight(44);
    table->setDataSource(rows);
    window->addSubview(table);
    window->layoutIfNeeded();
    for (const auto& cell : table->visibleCells())
        ASSERT_FALSE(std::static_pointer_cast<DeferredButtonCell>(cell)->hasButton());

    std::optional<crawler::Candidate> third;
    for (const auto& c : crawler::candidates(window)) {
        if (c.action.label == "menu 3") third = c;
    }
    ASSERT_TRUE(third.has_value()) << "the row's button is offered";
    EXPECT_EQ(third->action.row, 3);

    // The list is shown again in new cells, which have made no button yet.
    rows->reuseName = "fresh";
    table->reloadData();
    window->layoutIfNeeded();
    for (const auto& cell : table->visibleCells())
        ASSERT_FALSE(std::static_pointer_cast<DeferredButtonCell>(cell)->hasButton());
    DeferredButtonCell::pressed.clear();
    EXPECT_TRUE(crawler::perform(window, third->action));
    EXPECT_EQ(DeferredButtonCell::pressed, std::vector<std::string>{"menu 3"});
}

TEST_F(CrawlerViewsTest, ATableHeadersButtonIsOfferedAndTappedWhereverTheTableWasScrolled) {
    auto rows = std::make_shared<ButtonRows>();
    auto table = ui::make<ui::TableView>(ui::Rect(0, 0, 320, 400));
    table->setRowHeight(44);
    table->setDataSource(rows);
    auto header = ui::make<ui::View>(ui::Rect(0, 0, 320, 100));
    auto avatar = button({20, 20, 60, 60}, "avatar");
    int taps = 0;
    avatar->addHandler(ui::ControlEventTouchUpInside, [&taps](ui::Control&) { ++taps; });
    header->addSubview(avatar);
    table->setTableHeaderView(header);
    window->addSubview(table);
    // A tab's list keeps where it was scrolled to: the header is out of sight when the screen is looked at.
    table->scrollToRowAtIndexPath({0, 40}, ui::TableViewScrollPosition::Top, false);
    window->layoutIfNeeded();
    const ui::Point scrolled = table->contentOffset();

    std::optional<CrawlAction> tap;
    for (const auto& c : crawler::candidates(window)) {
        if (c.action.label == "avatar") {
            tap = c.action;
        }
    }
    ASSERT_TRUE(tap.has_value());
    EXPECT_FALSE(tap->inRow());
    EXPECT_EQ(table->contentOffset().y, scrolled.y); // looking did not move the list

    // Rows further down were tapped since: the list is scrolled back before the tap, as a person would.
    EXPECT_FALSE(crawler::tapReaches(*avatar));
    EXPECT_TRUE(crawler::perform(window, *tap));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(crawler::tapReaches(*avatar));
}

// A control that draws a picture itself.
class PictureControl : public ui::Control {
public:
    PictureControl(ui::Rect frame, std::string name) : ui::Control(frame), name_(std::move(name)) {}
    std::string tapPictureName() const override { return name_; }

private:
    std::string name_;
};

// A tap is named by the text it shows, else by its picture.
TEST_F(CrawlerViewsTest, ATapIsNamedByItsTextElseByItsPicture) {
    auto titled = button({0, 0, 100, 44}, "titled");
    titled->setImageNamed("titled_icon.png");
    window->addSubview(titled);
    auto pictured = ui::make<ui::Button>(ui::Rect(0, 50, 100, 44));
    pictured->setImageNamed("play_icon.png");
    window->addSubview(pictured);
    window->addSubview(ui::make<PictureControl>(ui::Rect(0, 100, 100, 44), "back_arrow.png"));
    EXPECT_EQ(offered(), (std::vector<std::string>{"titled", "play_icon.png", "back_arrow.png"}));
}

TEST_F(CrawlerViewsTest, OnlyWhatATapReachesIsOffered) {
    window->addSubview(button({0, 0, 100, 44}, "plain"));
    auto disabled = button({0, 50, 100, 44}, "disabled");
    disabled->setEnabled(false);
    window->addSubview(disabled);
    auto hidden = button({0, 100, 100, 44}, "hidden");
    hidden->setHidden(true);
    window->addSubview(hidden);
    window->addSubview(button({0, 150, 100, 44}, "covered"));
    window->addSubview(ui::make<ui::View>(ui::Rect(0, 150, 100, 44))); // takes the taps
    auto field = ui::make<ui::TextField>(ui::Rect(0, 200, 200, 30));
    window->addSubview(field);
    EXPECT_EQ(offered(), std::vector<std::string>{"plain"});
}

TEST_F(CrawlerViewsTest, ABackdropWhoseCentreAPanelCoversIsTappedWhereItShows) {
    auto backdrop = ui::make<ui::View>(ui::Rect(0, 0, 320, 480));
    backdrop->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
    window->addSubview(backdrop);
    window->addSubview(ui::make<ui::View>(ui::Rect(0, 160, 320, 320))); // the panel

    auto all = crawler::candidates(window);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].action.x, 0.5);
    EXPECT_LT(all[0].action.y, 0.3);
    EXPECT_TRUE(crawler::tapReaches(*backdrop, all[0].action.x, all[0].action.y));
    EXPECT_FALSE(crawler::tapReaches(*backdrop));
}

TEST_F(CrawlerViewsTest, EverySidewaysPagerIsOfferedAndSwipedBothWays) {
    auto pager = [this](ui::Rect frame, ui::Size content, bool paging) {
        auto scroll = ui::make<ui::ScrollView>(frame);
        scroll->setContentSize(content);
        scroll->setPagingEnabled(paging);
        window->addSubview(scroll);
        return scroll;
    };
    auto carousel = pager(ui::Rect(0, 0, 320, 120), ui::Size{960, 120}, true);
    pager(ui::Rect(0, 130, 320, 100), ui::Size{320, 600}, true);  // pages up and down: not sideways
    pager(ui::Rect(0, 240, 320, 100), ui::Size{960, 100}, false); // scrolls freely: no pages
    pager(ui::Rect(0, 350, 320, 60), ui::Size{320, 60}, true);    // one page only

    std::vector<crawler::Candidate> pages;
    for (auto& c : crawler::candidates(window)) {
        if (c.action.kind == CrawlAction::Kind::Page) pages.push_back(c);
    }
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(crawler::findByPath(window, pages[0].action.path), carousel);
    EXPECT_EQ(pages[0].action.describe(), "page on " + pages[0].action.path);

    // On to the second page, then back to the first.
    ASSERT_TRUE(crawler::perform(window, pages[0].action));
    advance(2);
    EXPECT_DOUBLE_EQ(carousel->contentOffset().x, 320);
    CrawlAction back = pages[0].action;
    back.backward = true;
    EXPECT_EQ(back.describe(), "page back on " + pages[0].action.path);
    ASSERT_TRUE(crawler::perform(window, back));
    advance(2);
    EXPECT_DOUBLE_EQ(carousel->contentOffset().x, 0);
}

class RootScreen : public ui::ViewController {};
class PushedScreen : public ui::ViewController {};
class PresentedScreen : public ui::ViewController {};
class CoverView : public ui::View {
public:
    using ui::View::View;
};

class ScreenKeyTest : public ui::UiTest {};

TEST_F(ScreenKeyTest, ThePushedOrPresentedTopIsTheScreenAndAPresentedViewIsNoOverlay) {
    auto nav = ui::NavigationController::create(std::make_shared<RootScreen>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    AppScreen start = currentAppScreen();
    EXPECT_EQ(start.key, "RootScreen");

    nav->pushViewController(std::make_shared<PushedScreen>(), false);
    AppScreen pushed = currentAppScreen();
    EXPECT_EQ(pushed.key, "PushedScreen");
    EXPECT_TRUE(pushed.depth.deeperThan(start.depth));

    // A presented navigation controller's view lies in the window in front of the root's: it is followed
    // as a controller, down to its top, and not taken for a view laid over the window.
    nav->presentViewController(ui::NavigationController::create(std::make_shared<PresentedScreen>()), false);
    AppScreen presented = currentAppScreen();
    EXPECT_EQ(presented.key, "PresentedScreen");
    EXPECT_EQ(presented.depth.presented, 1);
    EXPECT_EQ(presented.depth.overlays, 0);
    EXPECT_TRUE(presented.depth.deeperThan(pushed.depth));
}

TEST_F(ScreenKeyTest, AViewLaidOverTheWholeWindowIsTheScreenAndABannerIsNot) {
    window->setRootViewController(std::make_shared<RootScreen>());
    window->makeKeyAndVisible();
    window->addSubview(ui::make<ui::Label>(ui::Rect(0, 0, 320, 40))); // a banner
    EXPECT_EQ(currentAppScreen().key, "RootScreen");
    window->addSubview(ui::make<CoverView>(ui::Rect(0, 0, 320, 480)));
    AppScreen over = currentAppScreen();
    EXPECT_EQ(over.key, "CoverView");
    EXPECT_EQ(over.depth.overlays, 1);
}

TEST_F(ScreenKeyTest, TextInTableCellsIsDataAndOtherTextIsNot) {
    auto options = appAuditOptions();
    auto cell = std::make_shared<ui::TableViewCell>();
    auto inCell = ui::make<ui::Label>(ui::Rect(0, 0, 100, 20));
    cell->contentView()->addSubview(inCell);
    auto alone = ui::make<ui::Label>(ui::Rect(0, 0, 100, 20));
    window->addSubview(alone);
    EXPECT_TRUE(options.isDataText(*inCell, "Story 12"));
    EXPECT_FALSE(options.isDataText(*alone, "Story 12"));
}

// A settings screen's one row, 互动模式, whose switch the delegate stores as the app's settings do: each
// change counted.
class InteractiveModeRow : public ui::TableViewDataSource, public MWSettingCellDelegate {
public:
    bool on = true;
    int changes = 0;
    int numberOfRowsInSection(ui::TableView&, int) override { return 1; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        auto cell = MWSettingCell::create();
        cell->setDelegate(std::static_pointer_cast<InteractiveModeRow>(self.lock()));
        cell->setData(MWSettingCellData::dataWithText("互动模式", MWSettingCellData::kStyleSwitch));
        return cell;
    }
    bool isSwitchOn(MWSettingCell&) override { return on; }
    void onSwitchChanged(MWSettingCell& cell) override {
        on = !on;
        ++changes;
        cell.refresh();
    }
    std::weak_ptr<InteractiveModeRow> self;
};

class CrawlerFromAScreenTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->setRootViewController(std::make_shared<RootScreen>());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        MWSingleOperationQueue::destoryQueue();
        UiTest::TearDown();
    }
    // The crawler tries the offered tap labelled `label` from the screen, as its exploration does, and
    // answers how many steps that took.
    int tryFromTheScreen(const std::string& label) {
        CrawlOptions options;
        options.log = false;
        options.writePictures = false;
        Crawler::Impl crawler(options);
        std::optional<CrawlAction> tap;
        for (const auto& c : crawler::candidates(window)) {
            if (c.action.label == label) tap = c.action;
        }
        EXPECT_TRUE(tap.has_value()) << label << " is offered";
        if (!tap) return 0;
        Crawler::Impl::Node node{"RootScreen", {}, {"RootScreen"}};
        Crawler::Impl::Streak streak;
        EXPECT_TRUE(crawler.tryAction(node, *tap, {}, streak)) << "the crawl stays on the screen";
        EXPECT_TRUE(crawler.result.notes.empty());
        return crawler.result.steps;
    }
};

// A switch the crawl tried is put back, so that what it hides elsewhere (the playing screen's 互动模式 while
// the setting is off) shows again for every later replay; a control that is no switch is tapped once.
TEST_F(CrawlerFromAScreenTest, ASwitchTheCrawlTurnedIsTurnedBackAndOtherControlsAreTappedOnce) {
    auto root = window->rootViewController()->view();
    auto row = std::make_shared<InteractiveModeRow>();
    row->self = row;
    auto settings = ui::make<ui::TableView>(ui::Rect(0, 0, 320, 100));
    settings->setRowHeight(48);
    settings->setDataSource(row);
    root->addSubview(settings);
    auto onOff = ui::make<ui::Switch>(ui::Rect(20, 120, 60, 30));
    int flips = 0;
    onOff->addHandler(ui::ControlEventValueChanged, [&flips](ui::Control&) { ++flips; });
    root->addSubview(onOff);
    auto rows = std::make_shared<ButtonRows>();
    rows->count = 1;
    auto list = ui::make<ui::TableView>(ui::Rect(0, 160, 320, 60));
    list->setRowHeight(44);
    list->setDataSource(rows);
    root->addSubview(list);
    window->layoutIfNeeded();

    EXPECT_EQ(tryFromTheScreen(MWSettingCell::kSwitchOn), 2);
    EXPECT_TRUE(row->on);
    EXPECT_EQ(row->changes, 2);

    ASSERT_FALSE(onOff->isOn());
    std::optional<std::string> switchLabel;
    for (const auto& c : crawler::candidates(window)) {
        if (crawler::locate(window, c.action) == onOff) switchLabel = c.action.label;
    }
    ASSERT_TRUE(switchLabel.has_value()) << "the switch is offered";
    EXPECT_EQ(tryFromTheScreen(*switchLabel), 2);
    EXPECT_FALSE(onOff->isOn());
    EXPECT_EQ(flips, 2);

    EXPECT_EQ(tryFromTheScreen("play 0"), 1);
}

// A toast that a tap brings and that goes away within the step's settle is met while it is up: a screen of
// the crawl of its own, audited then, reached from the screen by the tap.
TEST_F(CrawlerFromAScreenTest, AToastThatComesAndGoesWithinAStepIsRecordedWhileItIsUp) {
    auto root = window->rootViewController()->view();
    auto favourite = ui::make<ui::Button>(ui::Rect(20, 120, 120, 44));
    favourite->setTitle("收藏");
    favourite->setTitleColor(ui::Color::black());
    favourite->addHandler(ui::ControlEventTouchUpInside, [](ui::Control&) { ui::Toast::show("收藏成功"); });
    root->addSubview(favourite);
    window->layoutIfNeeded();

    CrawlOptions options;
    options.log = false;
    options.writePictures = false;
    Crawler::Impl crawler(options);
    std::optional<CrawlAction> tap;
    for (const auto& c : crawler::candidates(window)) {
        if (c.action.label == "收藏") tap = c.action;
    }
    ASSERT_TRUE(tap.has_value());
    Crawler::Impl::Node node{"RootScreen", {}, {"RootScreen"}};
    Crawler::Impl::Streak streak;
    EXPECT_TRUE(crawler.tryAction(node, *tap, {}, streak));
    EXPECT_TRUE(ui::Application::shared().visibleToasts().empty()) << "the settle outlasted the toast";
    const CrawlScreen* toast = crawler.result.screen("Toast:收藏成功");
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->alert);
    EXPECT_EQ(toast->className, "Toast");
    EXPECT_TRUE(toast->findings.empty());
    bool edge = false;
    for (const auto& e : crawler.result.edges) {
        edge = edge || (e.from == "RootScreen" && e.to == "Toast:收藏成功");
    }
    EXPECT_TRUE(edge);
}

// A pager whose second page shows a control of its own (the playing page's sleep-timer button on its middle
// page): the swipe check queues the screen once more, by the swipe to that page, to try only what the page
// shows; a replay swipes towards the page's offset from wherever it finds the pager.
TEST_F(CrawlerFromAScreenTest, APageWithAControlOfItsOwnIsQueuedOnceToTryIt) {
    auto root = window->rootViewController()->view();
    auto pager = ui::make<ui::ScrollView>(ui::Rect(0, 0, 320, 200));
    pager->setContentSize(ui::Size{640, 200});
    pager->setPagingEnabled(true);
    root->addSubview(pager);
    auto timer = ui::make<ui::Button>(ui::Rect(320 + 100, 80, 120, 44));
    timer->setTitle("timer");
    pager->addSubview(timer);
    window->layoutIfNeeded();

    CrawlOptions options;
    options.log = false;
    options.writePictures = false;
    Crawler::Impl crawler(options);
    std::optional<CrawlAction> swipe;
    for (const auto& c : crawler::candidates(window)) {
        crawler.offered["RootScreen"].insert(c.action.describe());
        if (c.action.kind == CrawlAction::Kind::Page) swipe = c.action;
    }
    ASSERT_TRUE(swipe.has_value());
    for (const auto& tap : crawler.offered["RootScreen"]) {
        EXPECT_EQ(tap.find("timer"), std::string::npos) << "out of sight on the first page";
    }
    Crawler::Impl::Node node{"RootScreen", {}, {"RootScreen"}};
    Crawler::Impl::Streak streak;
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(crawler.tryAction(node, *swipe, {}, streak));
        EXPECT_DOUBLE_EQ(pager->contentOffset().x, 0) << "swiped back";
    }
    ASSERT_EQ(crawler.queue.size(), 1u) << "once";
    const auto& again = crawler.queue.front();
    EXPECT_TRUE(again.onlyNew);
    EXPECT_EQ(again.key, "RootScreen");
    ASSERT_EQ(again.path.size(), 1u);
    EXPECT_EQ(again.path[0].kind, CrawlAction::Kind::Page);
    EXPECT_DOUBLE_EQ(again.path[0].pageTo, 320);
}

// An alert that asks for a name, as the custom list's "新建故事列表" does: what its handler was given.
struct NameAlert {
    std::shared_ptr<ui::AlertView> alert;
    std::shared_ptr<std::vector<std::string>> clicked = std::make_shared<std::vector<std::string>>();

    explicit NameAlert(ui::AlertViewStyle style, std::vector<std::string> others = {"保存"}) {
        alert = std::make_shared<ui::AlertView>("新建故事列表", "", std::weak_ptr<ui::AlertViewDelegate>(),
                                                "取消", std::move(others));
        alert->setAlertViewStyle(style);
        auto out = clicked;
        alert->setClickHandler([out](ui::AlertView& shown, int index) {
            auto field =
                shown.alertViewStyle() == ui::AlertViewStyle::Default ? nullptr : shown.textFieldAtIndex(0);
            out->push_back(shown.buttonTitleAtIndex(index) + ":" + (field ? field->text() : ""));
        });
        alert->show();
    }
};

TEST_F(CrawlerViewsTest, AnAlertThatAsksForANameIsAnsweredWithTheTextAndItsOtherButton) {
    NameAlert name(ui::AlertViewStyle::PlainTextInput);
    auto answered = crawler::answerTextAlert(name.alert);
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answered, "保存");
    EXPECT_EQ(*name.clicked, std::vector<std::string>{"保存:" + std::string(crawler::kTypedText)});
    EXPECT_FALSE(name.alert->isVisible());
}

TEST_F(CrawlerViewsTest, AnAlertThatAsksForNoTextOrOffersOnlyCancelIsLeftAsItWas) {
    struct Case {
        const char* name;
        ui::AlertViewStyle style;
        std::vector<std::string> others;
    };
    for (const auto& c : {Case{"no field", ui::AlertViewStyle::Default, {"确定"}},
                          Case{"a password", ui::AlertViewStyle::SecureTextInput, {"确定"}},
                          Case{"only cancel", ui::AlertViewStyle::PlainTextInput, {}}}) {
        SCOPED_TRACE(c.name);
        NameAlert name(c.style, c.others);
        EXPECT_FALSE(crawler::answerTextAlert(name.alert));
        EXPECT_TRUE(name.clicked->empty());
        EXPECT_TRUE(name.alert->isVisible());
        name.alert->dismissWithClickedButtonIndex(name.alert->cancelButtonIndex(), false);
    }
}

class PageLinkLog : public ui::HtmlViewDelegate {
public:
    void htmlViewDidActivateLink(ui::HtmlView&, const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

TEST_F(CrawlerViewsTest, AWebPagesLinksAreOfferedOnceEachBelowTheFoldTooAndTappedThere) {
    auto log = std::make_shared<PageLinkLog>();
    auto page = std::make_shared<ui::HtmlView>(ui::Rect(0, 0, 320, 240));
    page->setDelegate(log);
    window->addSubview(page);
    page->loadHTML("<p><a href=\"/one\">第一页</a> <a href=\"#end\">到底部</a></p>"
                   "<p style=\"width:120px\"><a href=\"/two\">一个会折成两行的很长的链接</a></p>"
                   "<p><a href=\"/one\">又是第一页</a></p><div style=\"height:900px\"></div>"
                   "<p id=\"end\"><a href=\"/three\">最下面</a></p>",
                   "http://pages.test/dir/page.html");
    window->layoutIfNeeded();
    ASSERT_GE(page->links().size(), 4u);
    ASSERT_GE(page->links()[2].rects.size(), 2u) << "the fixture's second link wraps";

    auto found = crawler::candidates(window);
    std::vector<std::string> labels;
    for (const auto& c : found) {
        labels.push_back(c.action.label);
        EXPECT_EQ(c.group, "links Window/HtmlView") << c.action.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"第一页", "一个会折成两行的很长的链接", "最下面"}));
    EXPECT_EQ(page->contentOffset().y, 0) << "the page is put back after looking";

    // The link below the fold is scrolled to and tapped; the page hands it on as a tap does.
    ASSERT_EQ(found.size(), 3u);
    ASSERT_TRUE(crawler::perform(window, found[2].action));
    EXPECT_GT(page->contentOffset().y, 0);
    ASSERT_TRUE(crawler::perform(window, found[0].action));
    EXPECT_EQ(log->urls, (std::vector<std::string>{"http://pages.test/three", "http://pages.test/one"}));
}

// The sharers' sign-in pages are one class showing each service's page: each is a screen of its own (the
// crawl goes on from each to its own sharer), and the same service's page is the same screen again.
TEST_F(ScreenKeyTest, EachServicesSignInPageIsAScreenOfItsOwn) {
    window->setRootViewController(std::make_shared<RootScreen>());
    window->makeKeyAndVisible();
    auto keyOf = [&](const std::string& title) {
        // An address with a fragment is never loaded: the page only shows the title it is given.
        auto page = RelayOAuthView::create("http://sign-in.test/authorize#page", nullptr);
        window->rootViewController()->presentViewController(ui::NavigationController::create(page), false);
        page->setTitle(title);
        std::string key = currentAppScreen().key;
        window->rootViewController()->dismissViewController(false);
        return key;
    };
    const std::string sina = keyOf("微博登录");
    EXPECT_EQ(sina, "RelayOAuthView:微博登录");
    EXPECT_NE(keyOf("腾讯微博授权"), sina);
    EXPECT_EQ(keyOf("微博登录"), sina);
}

} // namespace crawler_test
