// The course list and the specialist course screen, driven as a person would against the local content
// server's course catalogue.
#include <gtest/gtest.h>

#include "app/community/MWRecordSharer.h"
#include "app/community/MWWebViewController.h"
#include "app/courses/CourseTestSupport.h"
#include "app/courses/MWCourseMarks.h"
#include "app/courses/MWCoursePageRouter.h"
#include "app/courses/MWEducationCell.h"
#include "app/courses/MWEducationController.h"
#include "app/courses/MWGetCoursesCell.h"
#include "app/courses/MWNewEducationController.h"
#include "app/courses/MWRefreshHeaderView.h"
#include "app/courses/MWSectionHeaderView.h"
#include "app/courses/MWTeacherInfoController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"

namespace course_test {
namespace {

using ui::TestDriver;

// Stands for the audio and video course pages: remembers the course it was opened with.
class CoursePageDouble : public ui::ViewController {
public:
    explicit CoursePageDouble(std::shared_ptr<MWCourse> c) : course(std::move(c)) {}
    // openedCourse() reads this back, so a test can tell which record the router passed to the
    // page.
    std::shared_ptr<MWCourse> course;
};

// Runs the real list and specialist screens, but with CoursePageDouble in place of the pages that
// play a course. Opening a course then ends in a page that merely holds the record, and the tests
// check the hand-over without starting playback.
class CourseScreensTest : public catalogue_screen_test::ScreenTest<CourseServerTest> {
protected:
    // The base set-up runs first, then one maker is registered for both kinds of page. The double
    // therefore does not show whether the audio or the video route was taken; a test that cares
    // must look at isAudio() on the opened course.
    void SetUp() override {
        ScreenTest::SetUp();
        auto maker = [](const std::shared_ptr<MWCourse>& c) { return std::make_shared<CoursePageDouble>(c); };
        MWCoursePageRouter::setAudioPageMaker(maker);
        MWCoursePageRouter::setVideoPageMaker(maker);
    }
    // The makers are set through static calls on the router, so they outlive the fixture object.
    // They are cleared before the base tears down, or a later test in the same process would still
    // be given doubles.
    void TearDown() override {
        MWCoursePageRouter::setAudioPageMaker(nullptr);
        MWCoursePageRouter::setVideoPageMaker(nullptr);
        ScreenTest::TearDown();
    }

    // Gives null when the top screen is not a course page, and also when the page was opened with
    // a null course. ASSERT_TRUE(openedCourse()) thus checks both the navigation and the record.
    std::shared_ptr<MWCourse> openedCourse() const {
        auto page = std::dynamic_pointer_cast<CoursePageDouble>(top());
        return page ? page->course : nullptr;
    }
    // The row is scrolled into view first, because a table view of the UIKit kind has cells just
    // for rows on screen. The result is null if there is no cell or if it has another type than
    // Cell, so a wrong cell class shows up as a null pointer.
    template <typename Cell> static std::shared_ptr<Cell> cellAt(ui::TableView& table, int section, int row) {
        table.scrollToRowAtIndexPath(ui::IndexPath{section, row}, ui::TableViewScrollPosition::None, false);
        return std::dynamic_pointer_cast<Cell>(table.cellForRowAtIndexPath(ui::IndexPath{section, row}));
    }
    static std::string headerText(ui::TableView& table, int section) {
        auto header = table.headerViewForSection(section);
        auto views = header ? TestDriver::findAll<MWSectionHeaderView>(header)
                            : std::vector<std::shared_ptr<MWSectionHeaderView>>{};
        return views.empty() ? std::string("<none>") : views[0]->title()->text();
    }

    // Returns once the 20 records of the first page are in. The check is an EXPECT because gtest's
    // ASSERT macros return without a value and so cannot be used in a function that returns one.
    std::shared_ptr<MWNewEducationController> openCourseList() {
        auto screen =
            std::make_shared<MWNewEducationController>(CourseCatalogue::kHomeID, "育儿课堂", std::nullopt);
        show(screen);
        EXPECT_TRUE(waitForItems(*screen, 20));
        return screen;
    }
    // `expected` counts the records over all sections, the announcement included. The audio
    // specialist has 15 (1 current, 1 announced, 13 past) and the video specialist has 10 (1
    // current, 9 past).
    std::shared_ptr<MWNewDetailController> openSpecialist(int64_t specialistId, size_t expected) {
        auto course = std::make_shared<MWCourse>();
        course->setSpeciaID(specialistId);
        course->setSpeciaName("Specialist");
        auto screen = std::make_shared<MWNewDetailController>();
        screen->setCourse(course);
        show(screen);
        EXPECT_TRUE(waitForItems(*screen, expected));
        return screen;
    }
};

// Follows one list through its first page, its second page and a reopening. The steps build on
// each other: the cache check at the end needs both pages loaded before it.
TEST_F(CourseScreensTest, CourseListShowsCardsAndLoadsThePageAfterTheLastShownCourse) {
    auto screen = openCourseList();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 20);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath{0, 1}).height(), 117);
    auto card = cellAt<MWGetCoursesCell>(table, 0, 0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->nameLabel()->text(), "蓝老师");
    EXPECT_EQ(card->playLabel()->text(), "140次播放");
    const double width = card->playLabel()->sizeThatFits(ui::Size{0, 0}).width;
    // The label is placed by its right edge, 17 points in from the side of a 320-point screen, so
    // its x depends on the text. A text 60 points wide would start at 320 - 60 - 17 = 243.
    EXPECT_DOUBLE_EQ(card->playLabel()->frame().x(), 320 - width - 17);
    ASSERT_TRUE(card->newFlagPic());
    EXPECT_FALSE(card->newFlagPic()->isHidden());
    EXPECT_EQ(card->introView()->urlPath(), server().baseUrl() + "/images/course_7014.png");
    EXPECT_EQ(card->iconView()->urlPath(), server().baseUrl() + "/images/specialist_501.png");
    ASSERT_TRUE(screen->loadMoreFooter());
    EXPECT_FALSE(screen->loadMoreFooter()->isHidden());

    // The footer triggers: the next page after the last course shown is appended.
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    // The second page brings 4 more records, which makes 24. A reload that replaced the list
    // instead of appending would never reach this count.
    ASSERT_TRUE(waitForItems(*screen, 24));
    // The request carries the id of the last course shown as its cursor, here 7103. A request for
    // the first page carries 0, as the pull-to-refresh test checks.
    EXPECT_EQ(lastRequest<SGetCoursesReq>()->sComm.uLastID, 7103u);
    EXPECT_EQ(table.numberOfRowsInSection(0), 24);
    // After the last page the footer may be gone or just hidden; both count. The null check has to
    // come first, since the second half dereferences the footer.
    EXPECT_TRUE(!screen->loadMoreFooter() || screen->loadMoreFooter()->isHidden());
    auto unplayed = cellAt<MWGetCoursesCell>(table, 0, 22); // lesson 1 has no plays yet
    ASSERT_TRUE(unplayed);
    EXPECT_EQ(unplayed->courseData()->courseID(), 7001);
    EXPECT_EQ(unplayed->playLabel()->text(), "0次播放");

    // Opening the list again answers from the cache without a request.
    const size_t sent = protocol().requestCount(content_server::ServerPaths::kWup);
    auto again =
        std::make_shared<MWNewEducationController>(CourseCatalogue::kHomeID, "育儿课堂", std::nullopt);
    show(again);
    // Read straight after show(), with no waitForItems: the cached list must already hold both
    // pages, not just the first 20 records.
    EXPECT_EQ(again->receivedItems().size(), 24u);
    // Compares with the number of requests taken before the second screen was made, so a request
    // sent in the background would be noticed as well.
    EXPECT_EQ(protocol().requestCount(content_server::ServerPaths::kWup), sent);
}

// The second row is checked beside the first throughout: its badge must stay, which proves that
// opening a course clears the mark of that course and not of the whole list.
TEST_F(CourseScreensTest, TappingACourseOpensItsPageAndClearsItsBadgeForGood) {
    auto screen = openCourseList();
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 0}));
    settle();
    ASSERT_TRUE(openedCourse());
    EXPECT_EQ(openedCourse()->courseID(), 7014);
    EXPECT_EQ(events(), (std::vector<std::string>{"MWStat_4_6_Education_Courses 7014"}));
    navigation->popViewController(false);
    settle();
    EXPECT_TRUE(cellAt<MWGetCoursesCell>(*screen->tableView(), 0, 0)->newFlagPic()->isHidden());
    EXPECT_FALSE(cellAt<MWGetCoursesCell>(*screen->tableView(), 0, 1)->newFlagPic()->isHidden());

    // A later launch: the server's list comes again and the badge stays off.
    MWDataManager::destroyInstance();
    // The old data manager has been destroyed, so this list comes from a new one. The cleared mark
    // has to outlive that instance for the first badge to stay hidden.
    auto later = openCourseList();
    EXPECT_TRUE(cellAt<MWGetCoursesCell>(*later->tableView(), 0, 0)->newFlagPic()->isHidden());
    EXPECT_FALSE(cellAt<MWGetCoursesCell>(*later->tableView(), 0, 1)->newFlagPic()->isHidden());

    // A video course opens its page too.
    ASSERT_TRUE(TestDriver::selectRow(later->tableView(), ui::IndexPath{0, 5}));
    settle();
    ASSERT_TRUE(openedCourse());
    EXPECT_EQ(openedCourse()->courseID(), 7110);
    // Both routes lead to the same double, so the kind of course is checked on the record itself.
    EXPECT_FALSE(openedCourse()->isAudio());
}

// The failure comes on the second page, while 20 good records are already on screen. The table
// must be hidden even then, and the error view is what starts the retry.
TEST_F(CourseScreensTest, AFailedLoadHidesTheListBehindTheErrorViewAndARetryBringsItBack) {
    auto screen = openCourseList();
    content_server::WupReply garbage;
    garbage.transport = content_server::WupReply::Transport::Garbage;
    // Replaces the server's answer to getCourses until protocol().reset(). It must be set after
    // openCourseList(), which needs the normal first page.
    protocol().handleWup("story", "getCourses", [garbage](const UniPacket&) { return garbage; });
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    // Waits for the error view and not for a count, because a failed load adds no records that
    // waitForItems could wait for.
    ASSERT_TRUE(waitFor([&] { return screen->errorView() != nullptr; }));
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->headerReloading());

    // Brings the normal answers back before the tap; otherwise the retry would get garbage again
    // and the wait for 24 would run out.
    protocol().reset();
    ASSERT_TRUE(TestDriver::tap(screen->errorView()));
    // The count is 24 and not 20: the retry ends with both pages in the list, not with a fresh
    // first page alone.
    ASSERT_TRUE(waitForItems(*screen, 24));
    EXPECT_FALSE(screen->tableView()->isHidden());
    EXPECT_EQ(screen->errorView(), nullptr);
}

// Both pages are loaded first, so that the result can be told apart: replacing the list gives 20
// records, while appending the first page again would give 44.
TEST_F(CourseScreensTest, PullToRefreshReplacesTheListWithTheFirstPage) {
    auto screen = openCourseList();
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    ASSERT_TRUE(waitForItems(*screen, 24));
    // The pull-up left the table at its end. From there a downward drag would scroll back through
    // the rows instead of pulling the header out.
    screen->tableView()->setContentOffset(ui::Point{0, 0}, false);
    ASSERT_TRUE(TestDriver::drag(screen->tableView(), 0, 150)); // pulled down past the header's height
    EXPECT_TRUE(screen->headerReloading());
    ASSERT_TRUE(waitForItems(*screen, 20));
    EXPECT_FALSE(screen->headerReloading());
    // A cursor of 0 shows that the refresh asked from the start and not for what follows course
    // 7103.
    EXPECT_EQ(lastRequest<SGetCoursesReq>()->sComm.uLastID, 0u);
}

// The pull-to-refresh header lies above the table, under the navigation bar: its texts show only while the
// list is pulled down, so they never lie under the bar's title.
TEST_F(CourseScreensTest, RefreshHeaderTextsShowOnlyWhilePulled) {
    auto screen = openCourseList();
    auto header = screen->refreshHeaderView();
    ASSERT_TRUE(header);
    // Runs the screen audit for the overlapping-text rule alone and returns its findings. An empty
    // list means that no texts overlap, and a failure prints the findings themselves.
    auto overlapping = [] { return ui::ScreenAudit().findingsUnder({ui::AuditRule::OverlappingText}); };
    EXPECT_TRUE(header->dateLabel()->isHidden());
    EXPECT_TRUE(header->statusLabel()->isHidden());
    EXPECT_EQ(overlapping(), std::vector<std::string>{});

    auto table = screen->tableView();
    // A negative y offset is a list pulled down, here by 30 points. The scroll callback is then
    // called by hand so that the header takes up the new offset, and the same pair of calls is
    // used for the way back to 0.
    table->setContentOffset(ui::Point{0, -30}, false);
    screen->scrollViewDidScroll(*table);
    EXPECT_FALSE(header->dateLabel()->isHidden());
    EXPECT_EQ(header->statusLabel()->text(), "下拉刷新");
    table->setContentOffset(ui::Point{0, 0}, false);
    screen->scrollViewDidScroll(*table);
    EXPECT_TRUE(header->dateLabel()->isHidden());

    // Let go past the trigger: shown while loading, gone again once the first page is in.
    ASSERT_TRUE(TestDriver::drag(table, 0, 150));
    EXPECT_TRUE(screen->headerReloading());
    EXPECT_FALSE(header->statusLabel()->isHidden());
    EXPECT_EQ(header->statusLabel()->text(), "加载中...");
    // Waits on the loading state, not on the number of records: the list held 20 before the
    // refresh and holds 20 after it, so waitForItems(20) could return before the reply came.
    ASSERT_TRUE(waitFor([&] { return !screen->headerReloading(); }));
    table->setContentOffset(ui::Point{0, 0}, false);
    screen->scrollViewDidScroll(*table);
    EXPECT_TRUE(header->statusLabel()->isHidden());
    EXPECT_EQ(overlapping(), std::vector<std::string>{});
}

// Opens the specialist from the list and checks the three-section layout: current issue,
// announcement, past lessons. It then selects a row in each section, the announcement first, since
// that must leave the screen where it is.
TEST_F(CourseScreensTest, PortraitOpensTheSpecialistScreenWithCurrentAnnouncementAndPastLessons) {
    auto list = openCourseList();
    auto card = cellAt<MWGetCoursesCell>(*list->tableView(), 0, 0);
    ASSERT_TRUE(card);
    ASSERT_TRUE(TestDriver::tap(card->iconButton()));
    settle();
    auto screen = std::dynamic_pointer_cast<MWNewDetailController>(top());
    ASSERT_TRUE(screen);
    // Compares pointers: the screen must hold the very record of the tapped card, not an equal
    // copy.
    EXPECT_EQ(screen->course(), card->courseData());
    ASSERT_TRUE(waitForItems(*screen, 15));
    settle();

    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    EXPECT_EQ(table.numberOfRowsInSection(2), 13);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath{0, 0}).height(), 115);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath{1, 0}).height(), 54);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath{2, 0}).height(), 67);
    EXPECT_EQ(headerText(table, 1), "下期预告");
    EXPECT_EQ(headerText(table, 2), "往期内容");

    auto current = cellAt<MWEducationCell>(table, 0, 0);
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->introView()->isHidden());
    EXPECT_EQ(current->playCount()->text(), "140  次播放");
    auto next = cellAt<MWEducationCell>(table, 1, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->nextIntro()->text(), "睡前儿歌怎么唱");
    EXPECT_EQ(next->time()->text(), "01-01");
    EXPECT_EQ(next->weak()->text(), "星期四");
    // The arrow goes with what a row does: hidden on the announcement, which opens nothing, and
    // shown on the past lesson below, which opens its course.
    EXPECT_TRUE(next->arrowImageView()->isHidden());
    auto past = cellAt<MWEducationCell>(table, 2, 0);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->title()->text(), "第13期");
    EXPECT_EQ(past->oldStrInfo()->text(), "亲子共读第13课：听故事学说话");
    EXPECT_EQ(past->playCount()->text(), "播放 : 130次");
    EXPECT_FALSE(past->arrowImageView()->isHidden());

    // Drops the events recorded on the way here. The exact comparisons that follow would otherwise
    // include them.
    sdk::TapLog::reset();
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{1, 0}));
    settle();
    EXPECT_EQ(top(), screen); // the announcement opens nothing
    EXPECT_TRUE(events().empty());

    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{2, 0}));
    settle();
    ASSERT_TRUE(openedCourse());
    EXPECT_EQ(openedCourse()->courseID(), 7013);
    // Opening a lesson records two events in this order: one that names the section (old_course or
    // cur_course) and then one common to both. The vectors are compared whole, so an extra or
    // swapped event fails too.
    EXPECT_EQ(events(), (std::vector<std::string>{"MWStat_4_4_education_old_course 7013",
                                                  "MWStat_4_4_education_sigle_course 7013"}));
    navigation->popViewController(false);
    settle();
    sdk::TapLog::reset();
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 0}));
    settle();
    ASSERT_TRUE(openedCourse());
    EXPECT_EQ(openedCourse()->courseID(), 7014);
    EXPECT_EQ(events(), (std::vector<std::string>{"MWStat_4_4_education_cur_course 7014",
                                                  "MWStat_4_4_education_sigle_course 7014"}));
}

// A flag left from an earlier announcement must not turn the first past lesson into an unopenable row.
// The portrait is a picture alone: it answers to the name of what it opens.
TEST_F(CourseScreensTest, ThePortraitAnswersToTheNameOfWhatItOpens) {
    auto list = openCourseList();
    auto card = cellAt<MWGetCoursesCell>(*list->tableView(), 0, 0);
    ASSERT_TRUE(card);
    auto named = TestDriver::findView(MWGetCoursesCell::kIconLabel, card);
    // The view found by its label must be the button itself, not the picture under it or another
    // view of the card, because the tap that follows goes to whatever was found.
    ASSERT_EQ(named, card->iconButton());
    ASSERT_TRUE(TestDriver::tap(named));
    settle();
    auto screen = std::dynamic_pointer_cast<MWNewDetailController>(top());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->course(), card->courseData());
}

// The flag is set before the screen opens, but the reply holds no announcement, so there are just
// two sections. Past lessons then sit in section 1, the place the announcement takes in the
// three-section layout, and row 0 there must still open course 7109.
TEST_F(CourseScreensTest, AStaleNextLessonFlagLeavesPastLessonsOpenable) {
    MWCourseMarks::setNextLessonFlag(CourseCatalogue::kVideoSpecialist, 1);
    auto screen = openSpecialist(CourseCatalogue::kVideoSpecialist, 10);
    settle();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    // All 10 records less the current issue. If the stale flag were believed, one of these 9 would
    // be taken for an announcement.
    EXPECT_EQ(table.numberOfRowsInSection(1), 9);
    EXPECT_EQ(headerText(table, 1), "往期内容");
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{1, 0}));
    settle();
    ASSERT_TRUE(openedCourse());
    EXPECT_EQ(openedCourse()->courseID(), 7109);
}

// The current issue's picture is asked for when the list lands, not at a later layout pass: with nothing
// laying the screen out meanwhile, it arrives and, once its fade has run, shows instead of the default.
TEST_F(CourseScreensTest, TheCurrentIssuesPictureLoadsWithTheListWithoutAScroll) {
    auto screen = openSpecialist(CourseCatalogue::kVideoSpecialist, 10);
    std::shared_ptr<MWEducationCell> current;
    // Looks through the cells that already exist instead of using cellAt(), whose scrolling could
    // itself cause the layout pass that this test must do without.
    const auto loaded = [&] {
        for (const auto& cell : TestDriver::findAll<MWEducationCell>(screen->tableView())) {
            if (cell->isCurrent()) current = cell;
        }
        return current && current->introView()->isFinish();
    };
    ASSERT_TRUE(core::RunLoop::main()->runUntil(loaded, std::chrono::milliseconds(5000)));
    EXPECT_EQ(current->introView()->urlPath(), server().baseUrl() + "/images/course_7110.png");
    // The picture has arrived but may still be fading in; the checks on its image and alpha hold
    // once the animation has ended.
    settle();
    const auto picture = current->introView();
    EXPECT_NE(picture->image(), picture->defaultImage());
    EXPECT_EQ(picture->alpha(), 1.0);
    // The default's cover of the fade is gone.
    for (const auto& view : current->contentView()->subviews()) {
        auto cover = std::dynamic_pointer_cast<ui::ImageView>(view);
        // Passes over the picture itself and looks at the other image views in the cell: one that
        // still held the default image would be lying over or beside the loaded picture.
        if (cover && cover != picture) EXPECT_NE(cover->image(), picture->defaultImage());
    }
}

// The reply is given `next` alone, so the announcement is the first and single section. It must
// not be treated as a current issue that can be opened just because it stands at index 0.
TEST_F(CourseScreensTest, ASpecialistWithOnlyAnAnnouncementShowsItAloneAndOpensNothing) {
    SCourseNext next;
    next.sCourse.uID = 8800;
    next.sCourse.strName = "Coming soon";
    next.sCourse.sSpecialist = SSpecialist{};
    next.sCourse.sSpecialist->uID = 600;
    protocol().handleWup("story", "getSpecialistCourse", [next](const UniPacket&) {
        auto rsp = std::make_shared<SGetSpecialistCourseRsp>();
        rsp->next = next;
        return content_server::WupReply{0, "rsp", rsp};
    });
    auto screen = openSpecialist(600, 1);
    settle();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 1);
    // The row gets the 115 points of section 0, not the 54 an announcement has when it stands in
    // section 1.
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath{0, 0}).height(), 115);
    sdk::TapLog::reset();
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 0}));
    settle();
    EXPECT_EQ(top(), screen);
    // Selecting the row records the common event alone, with neither the current nor the past one,
    // and the specialist screen stays on top.
    EXPECT_EQ(events(), (std::vector<std::string>{"MWStat_4_4_education_sigle_course 8800"}));
}

TEST_F(CourseScreensTest, APlayNotificationRedrawsRaisedPlayCounts) {
    auto screen = openSpecialist(CourseCatalogue::kAudioSpecialist, 15);
    settle();
    auto record = screen->receivedItems()[0].as<MWCourse>();
    ASSERT_TRUE(record);
    // Changes the record that the screen itself holds, from 140 to 141 plays. The cell cannot know
    // of it until the notification makes the list redraw.
    record->setUPlays(record->uPlays() + 1);
    core::NotificationCenter::defaultCenter().post(MWEducationController::kPlayNotification);
    EXPECT_EQ(cellAt<MWEducationCell>(*screen->tableView(), 0, 0)->playCount()->text(), "141  次播放");
}

// The application share prompt, when due, covers the specialist screen on opening; a target or the close
// button answers it for good.
TEST_F(CourseScreensTest, ADueSharePromptShowsTheApplicationCardOnceAndIsAnsweredByATapOrAClose) {
    struct Case {
        const char* what;
        bool close;
        std::vector<std::string> events;
    };
    // Both ways of answering go through the same steps. The target records one share event, while
    // closing records none, so the empty list is an expectation and not a gap.
    for (const Case& c : {Case{"a target", false, {"MWStat_4_5_ApplicationShareClicked QCCode"}},
                          Case{"the close button", true, {}}}) {
        SCOPED_TRACE(c.what);
        // Makes the prompt due again for this round, since the round before has answered it. The
        // assertion below stops the test here if the count no longer has that effect.
        MWUserDefaults::setParentingContinuousUsedWithDic(core::Json{{"Count", 3}});
        ASSERT_TRUE(MWUtilityClass::checkIsNeedToShowShare());
        bool reviewAsked = false;
        auto review = core::NotificationCenter::defaultCenter().addObserver(
            "showReviewAlert", [&reviewAsked](const auto&) { reviewAsked = true; });
        // As in the app, the screen is pushed onto a navigation already on screen.
        show(std::make_shared<ui::ViewController>());
        auto screen = std::make_shared<MWNewDetailController>();
        auto course = std::make_shared<MWCourse>();
        course->setSpeciaID(CourseCatalogue::kVideoSpecialist);
        screen->setCourse(course);
        navigation->pushViewController(screen, false);
        ASSERT_TRUE(waitForItems(*screen, 10));
        settle();
        auto card = screen->applicationShareView();
        ASSERT_TRUE(card);
        // The card hangs on the window and not on the screen's own view, so it also covers the
        // navigation bar. That is why it has to be removed from the window explicitly.
        EXPECT_EQ(card->superview(), window);
        // A due share prompt must not bring up the review prompt at the same opening.
        EXPECT_FALSE(reviewAsked);

        sdk::TapLog::reset();
        if (c.close) {
            ASSERT_TRUE(TestDriver::tap(card->closeButton()));
        } else {
            auto targets = TestDriver::findAll<ui::Button>(card);
            auto qr =
                std::find_if(targets.begin(), targets.end(), [](const auto& b) { return b->tag() == 896; });
            // Stops before the iterator is dereferenced if the card has no button with tag 896,
            // the one whose tap records QCCode.
            ASSERT_NE(qr, targets.end());
            ASSERT_TRUE(TestDriver::tap(*qr));
        }
        settle();
        EXPECT_EQ(events(), c.events);
        EXPECT_FALSE(card->superview());
        EXPECT_FALSE(MWUtilityClass::checkIsNeedToShowShare());

        auto again = openSpecialist(CourseCatalogue::kVideoSpecialist, 10);
        EXPECT_FALSE(again->applicationShareView());
        // A copy of the list, because removing a view changes the window's own list during the
        // loop. The navigation's view is kept, as the next round pushes onto it.
        const auto leftOpen = window->subviews(); // the QR card the target opened
        for (const auto& v : leftOpen) {
            if (v != navigation->view()) v->removeFromSuperview();
        }
    }
}

// The created screen: "专家简介" presents the specialist's web page, which its own button closes; the back
// button goes one screen back; no teacher card.
TEST_F(CourseScreensTest, SpecialistPageOpensClosableAndBackGoesOneScreenBack) {
    show(std::make_shared<ui::ViewController>());
    auto middle = std::make_shared<ui::ViewController>();
    // Puts a screen between the root and the specialist screen. With just two screens, going back
    // one and going back to the root would look the same.
    navigation->pushViewController(middle, false);
    auto course = std::make_shared<MWCourse>();
    course->setSpeciaID(CourseCatalogue::kVideoSpecialist);
    course->setSpeciaName("Teacher Lan");
    course->setSpeciaPage(server().baseUrl() + "/specialists/501.html");
    auto screen = std::make_shared<MWNewDetailController>();
    screen->setCourse(course);
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(waitForItems(*screen, 10));
    settle();
    EXPECT_FALSE(screen->tableView()->tableHeaderView());

    ASSERT_TRUE(screen->rightItemButton());
    ASSERT_TRUE(TestDriver::tap(screen->rightItemButton()));
    settle();
    auto presented =
        std::dynamic_pointer_cast<MWShareNavigationController>(screen->presentedViewController());
    ASSERT_TRUE(presented);
    auto web = std::dynamic_pointer_cast<MWWebViewController>(presented->viewControllers().front());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), course->speciaPage().value_or(""));
    EXPECT_EQ(web->theTitle(), "Teacher Lan");
    EXPECT_TRUE(web->showToolBar());
    EXPECT_TRUE(web->isEducation());
    // Checked with its own message before the tap: without this button the presented page would
    // have no way out.
    ASSERT_TRUE(web->leftItemButton()) << "the page must have a way to close";
    ASSERT_TRUE(TestDriver::tap(web->leftItemButton()));
    settle();
    EXPECT_FALSE(screen->presentedViewController());

    ASSERT_TRUE(screen->leftItemButton());
    ASSERT_TRUE(TestDriver::tap(screen->leftItemButton()));
    settle();
    EXPECT_EQ(top(), middle);
}

// The base screen: a teacher card over the list opens the teacher's profile, the feedback button presents
// the feedback page, and back returns to the root of the stack.
TEST_F(CourseScreensTest, TeacherCardFeedbackAndBackToTheRootOnTheBaseScreen) {
    auto feedback = std::make_shared<ui::ViewController>();
    // feedbackPageMaker() gives access to a maker shared by all screens of the class. Returning
    // one known object lets the test compare the presented page by pointer; the maker is cleared
    // at the end so that it does not reach other tests.
    MWNewEducationController::feedbackPageMaker() = [feedback] { return feedback; };
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    // The middle screen is there to be skipped: back must end at the root, two levels down, where
    // the specialist screen above goes just one.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    auto screen = MWEducationController::initWithHomeDataColor(7, "Parenting", ui::Color::rgb(10, 20, 30));
    auto course = std::make_shared<MWCourse>();
    course->setSpeciaID(CourseCatalogue::kVideoSpecialist);
    screen->setCourse(course);
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(waitForItems(*screen, 10));
    settle();
    EXPECT_EQ(screen->theTitle(), "Parenting");

    auto card = std::dynamic_pointer_cast<MWEducationHeaderView>(screen->tableView()->tableHeaderView());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->frame().height(), MWEducationHeaderView::kHeight);
    sdk::TapLog::reset();
    ASSERT_TRUE(TestDriver::tap(card->pressButton()));
    settle();
    auto profile = std::dynamic_pointer_cast<MWTeacherInfoController>(top());
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->hidesBottomBarWhenPushed());
    EXPECT_EQ(events(), (std::vector<std::string>{"MWStat_4_4_education_teacher_info"}));
    navigation->popViewController(false);
    settle();

    sdk::TapLog::reset();
    ASSERT_TRUE(screen->rightItemButton());
    ASSERT_TRUE(TestDriver::tap(screen->rightItemButton()));
    settle();
    EXPECT_EQ(screen->presentedViewController(), feedback);
    EXPECT_EQ(events(), (std::vector<std::string>{"MWStat_4_4_education_report_info"}));
    // The feedback page is taken down first, so that the back button is pressed on a screen with
    // nothing presented over it.
    screen->dismissViewController(false);
    settle();

    ASSERT_TRUE(TestDriver::tap(screen->leftItemButton()));
    settle();
    EXPECT_EQ(top(), root);
    MWNewEducationController::feedbackPageMaker() = nullptr;
}

// The share card's text message is the screen's own: the composer with the recommendation, or an alert
// titled by the reason the device cannot send it.
TEST_F(CourseScreensTest, TheShareCardsTextMessageComposesOrExplainsInTheAlertsTitle) {
    // One round per state of the device. alertTitle serves both as the expected title and as the
    // switch between the composer and the alert branch.
    struct Case {
        bool available;
        bool canSend;
        const char* alertTitle; // nullptr: the composer opens
    };
    for (const Case& c :
         {Case{true, true, nullptr}, Case{true, false, MWEducationController::kSmsUnavailableTitle},
          Case{false, false, MWEducationController::kSmsUnsupportedTitle}}) {
        SCOPED_TRACE(c.alertTitle ? c.alertTitle : "composer");
        sdk::MessageComposer::reset();
        sdk::MessageComposer::setAvailable(c.available, c.canSend);
        // The click in the round before has answered the prompt, so it must be made due again, or
        // applicationShareView() would be null.
        MWUserDefaults::setParentingContinuousUsedWithDic(core::Json{{"Count", 3}});
        auto screen = openSpecialist(CourseCatalogue::kVideoSpecialist, 10);
        settle();
        ASSERT_TRUE(screen->applicationShareView());
        sdk::TapLog::reset();
        // Alerts are not dismissed between rounds, so the one from the second round is still
        // visible in the third. Counting from here makes each round check just its own alert.
        const size_t alertsBefore = ui::Application::shared().visibleAlerts().size();
        // Calls the handler with 895, the text message item, instead of tapping the card's button.
        // The card therefore remains on the window and is removed by hand below.
        screen->shareItemClick(895);
        EXPECT_EQ(events(), (std::vector<std::string>{"MWStat_4_5_ApplicationShareClicked SMS"}));
        EXPECT_FALSE(MWUtilityClass::checkIsNeedToShowShare());
        const auto& alerts = ui::Application::shared().visibleAlerts();
        auto composer = sdk::MessageComposer::presentedComposer();
        if (!c.alertTitle) {
            ASSERT_TRUE(composer);
            EXPECT_EQ(composer->body(),
                      MWRecordSharer::recommendationText() + MWRecordSharer::applicationLink());
            EXPECT_EQ(alerts.size(), alertsBefore);
            composer->finish(sdk::MessageComposeResult::Cancelled);
            EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
        } else {
            EXPECT_FALSE(composer);
            ASSERT_EQ(alerts.size(), alertsBefore + 1);
            EXPECT_EQ(alerts.back()->title(), c.alertTitle);
            // The whole explanation is in the title; the message is empty and a single button
            // closes the alert.
            EXPECT_EQ(alerts.back()->message(), "");
            ASSERT_EQ(alerts.back()->numberOfButtons(), 1);
            EXPECT_EQ(alerts.back()->buttonTitleAtIndex(0), "我知道了");
        }
        const auto shown = window->subviews(); // the share card stays on the window
        for (const auto& v : shown) {
            if (v != navigation->view()) v->removeFromSuperview();
        }
    }
    // The availability set in the last round is held statically by the composer and would
    // otherwise carry over into later tests.
    sdk::MessageComposer::reset();
}

} // namespace
} // namespace course_test
