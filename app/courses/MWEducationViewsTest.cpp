// The course page views driven as a person would: taps on the play bar, the small row button, the row's
// menu button and the header card's areas, and what each shows for the state the page sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/courses/MWEducationFuctionView.h"
#include "app/courses/MWEducationPlayCell.h"
#include "app/courses/MWEducationPlayPersonView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

// Records every delegate call of the four views, in order.
class RecordingPage : public MWPlayerFunctionDelegate,
                      public MWEducationPlayDelegate,
                      public MWEducationClickDelegate {
public:
    void playButtonPress() override { calls.push_back("playButtonPress"); }
    void nextButtonPress() override { calls.push_back("nextButtonPress"); }
    void preButtonPress() override { calls.push_back("preButtonPress"); }
    void drugStopAtPoint(double) override { calls.push_back("drugStopAtPoint"); }
    // The index becomes part of the entry, so one comparison checks both the call and its row: row
    // 4 gives "clickPlay:4".
    void clickPlay(int64_t index) override { calls.push_back("clickPlay:" + std::to_string(index)); }
    void onePress(const std::shared_ptr<MWAStory>& story) override {
        // A null story is written down as "null", so a wrong call shows up in the comparison
        // instead of crashing the test.
        calls.push_back("onePress:" + (story ? story->storyIDText() : std::string("null")));
    }
    void clickButton() override { calls.push_back("clickButton"); }
    void clickInfo() override { calls.push_back("clickInfo"); }
    void clickDetailInfo() override { calls.push_back("clickDetailInfo"); }
    std::vector<std::string> calls;
};

// The small button speaks to a delegate of its own with separate play and pause calls. In a row
// the page hears neither of them, only clickPlay with the row's index.
class RecordingAudioDelegate : public MWEducationAudioViewDelegate {
public:
    void audioPlayClick() override { calls.push_back("play"); }
    void audioPauseClick() override { calls.push_back("pause"); }
    std::vector<std::string> calls;
};

class MWEducationViewsTest : public ui::UiTest {
protected:
    void SetUp() override {
        // The base goes first because the window used on the next line belongs to it.
        UiTest::SetUp();
        window->makeKeyAndVisible();
        // The fixture holds the page, and the tests call page.reset() to let it vanish while a
        // view still lives.
        page = std::make_shared<RecordingPage>();
    }
    void show(const ui::ViewPtr& view) {
        // Tests that tap go through here first: a touch needs a view inside the window, and work
        // already due is run so that the tap meets a settled view.
        window->addSubview(view);
        TestDriver::runDue();
    }
    // Every text a row draws is filled in, and the id is repeated in the name, so story(7) is
    // "故事7" and rows can be told apart by text. Tests that need a gap take a value away again.
    static std::shared_ptr<MWAStory> story(int64_t id) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("故事" + std::to_string(id));
        s->setTimeLength("61");
        s->setSpeakerName("讲述人");
        s->setCategoryName("专辑");
        return s;
    }
    std::shared_ptr<RecordingPage> page;
};

// ---- Play bar ----

TEST_F(MWEducationViewsTest, PlayBarShowsTheStateItWasSetAndKeepsAnyValue) {
    auto bar = MWEducationFuctionView::initWithFrame(ui::Rect(220, 88, 320, 100));
    const auto& spinnerLayer = bar->bgIamgeView()->layer();

    // While loading, the spinning background takes the place of the picture; the two are never
    // shown together in the states tested here.
    bar->setButton(3);
    EXPECT_TRUE(bar->playImageView()->isHidden());
    EXPECT_FALSE(bar->bgIamgeView()->isHidden());
    EXPECT_TRUE(spinnerLayer.animationForKey("loadingAnimation"));

    bar->setButton(1);
    EXPECT_EQ(bar->playImageView()->imageName(), "education_pause");
    EXPECT_FALSE(bar->playImageView()->isHidden());
    EXPECT_TRUE(bar->bgIamgeView()->isHidden());
    // Hiding the spinner is not enough: its animation must be gone too, or it would go on turning
    // unseen.
    EXPECT_FALSE(spinnerLayer.animationForKey("loadingAnimation"));

    bar->setButton(2);
    EXPECT_EQ(bar->playImageView()->imageName(), "education_newplay");

    // Another value is only remembered.
    bar->setButton(7);
    // Every expectation below is what state 2 left behind, so 7 must change the stored number and
    // nothing else.
    EXPECT_EQ(bar->buttonType(), 7);
    EXPECT_EQ(bar->playImageView()->imageName(), "education_newplay");
    EXPECT_FALSE(bar->playImageView()->isHidden());
    EXPECT_TRUE(bar->bgIamgeView()->isHidden());
}

TEST_F(MWEducationViewsTest, SpinnerTurnsAgainAfterTheApplicationReturnsOnlyWhileLoading) {
    auto bar = MWEducationFuctionView::initWithFrame(ui::Rect(220, 88, 320, 100));
    auto& spinnerLayer = bar->bgIamgeView()->layer();
    // The state is set before the animation is wiped, so the bar has only its remembered state to
    // tell it that the spinner should turn again.
    bar->setButton(3);
    // The background stops layer animations.
    spinnerLayer.removeAllAnimations();
    core::NotificationCenter::defaultCenter().post(ui::kApplicationWillEnterForegroundNotification);
    auto spin = spinnerLayer.animationForKey("loadingAnimation");
    ASSERT_TRUE(spin);
    // The new animation is checked in detail, since one that ran once or about another axis would
    // also be found under the same key.
    EXPECT_EQ(spin->keyPath(), "transform.rotation.z");
    EXPECT_DOUBLE_EQ(spin->duration(), 1.0);
    EXPECT_EQ(spin->repeatCount(), ui::Animation::kRepeatForever);

    // The same notice with the bar out of loading: it must not bring back a spinner that setButton
    // has removed.
    bar->setButton(2);
    core::NotificationCenter::defaultCenter().post(ui::kApplicationWillEnterForegroundNotification);
    EXPECT_FALSE(spinnerLayer.animationForKey("loadingAnimation"));
    EXPECT_TRUE(bar->bgIamgeView()->isHidden());
}

TEST_F(MWEducationViewsTest, PlayBarTapTellsOnlyPlayButtonPressAndOutlivesItsDelegate) {
    auto bar = MWEducationFuctionView::initWithFrame(ui::Rect(0, 88, 320, 100));
    bar->setFunctionDelegate(page);
    show(bar);
    ASSERT_TRUE(TestDriver::tap(bar->playButton()));
    // Comparing the whole list also proves that the tap caused no next, previous or drag call.
    EXPECT_EQ(page->calls, std::vector<std::string>{"playButtonPress"});

    // Drops the test's own reference to the page, so the second tap meets a bar whose delegate is
    // gone.
    page.reset();
    EXPECT_TRUE(TestDriver::tap(bar->playButton())); // nobody to tell, nothing happens
}

// ---- Small play button ----

TEST_F(MWEducationViewsTest, SmallButtonTapSendsPlayOrPauseByItsState) {
    auto view = MWEducationAudioView::initWithFrame(ui::Rect(30, 20, 38, 38));
    auto delegate = std::make_shared<RecordingAudioDelegate>();
    view->setAudioDelegate(delegate);
    show(view);

    // One step: what to do to the view, then the state, picture and spin expected, and the single
    // call a tap must send.
    struct Case {
        std::function<void()> set;
        int32_t state;
        std::string picture;
        bool spinning;
        std::string sent;
    };
    // The steps share one view and run in order, so the empty first step must stay first to see
    // the initial state. Pause comes right after loading and so checks that the spin is taken away
    // again. Loading already answers a tap with pause.
    const std::vector<Case> cases = {
        {[] {}, 0, "education_sPlay.png", false, "play"},
        {[&] { view->play(); }, 1, "education_sPause.png", false, "pause"},
        {[&] { view->loading(); }, 2, "education_sHuancun.png", true, "pause"},
        {[&] { view->pause(); }, 3, "education_sPlay.png", false, "play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        c.set();
        EXPECT_EQ(view->state(), c.state);
        EXPECT_EQ(view->playItem()->imageName(), c.picture);
        EXPECT_EQ(view->playItem()->layer().animationForKey("loadingAnimation") != nullptr, c.spinning);
        // Cleared in every pass, so each tap is judged alone.
        delegate->calls.clear();
        ASSERT_TRUE(TestDriver::tap(view));
        EXPECT_EQ(delegate->calls, std::vector<std::string>{c.sent});
    }
}

// pauseLayer freezes the loading spinner at its angle however long it waits; resumeLayer lets it turn on
// from that angle, without a jump.
TEST_F(MWEducationViewsTest, SmallButtonSpinnerFreezesAndTurnsOnFromWhereItStood) {
    auto view = MWEducationAudioView::initWithFrame(ui::Rect(30, 20, 38, 38));
    show(view);
    view->loading();
    ui::Layer& layer = view->playItem()->layer();
    // Reads the angle as drawn at this moment. Without a value it gives -1, which the check for an
    // angle above 0 then catches.
    const auto angle = [&layer] { return layer.presentationScalar("transform.rotation.z").value_or(-1); };
    TestDriver::advance(0.3);
    MWEducationAudioView::pauseLayer(layer);
    const double frozen = angle();
    ASSERT_GT(frozen, 0);
    // Not a whole number of seconds on purpose of the check: with a turn of one second, like the
    // play bar's, a spinner still running would end 0.45 of a turn away, while 7 s would bring it
    // back to the same angle.
    TestDriver::advance(7.45);
    EXPECT_DOUBLE_EQ(angle(), frozen);
    MWEducationAudioView::resumeLayer(layer);
    // Checked before time moves on: a resume that ignored the wait would jump ahead by 7.45 s
    // here. The small tolerance allows for rounding in the time sums.
    EXPECT_NEAR(angle(), frozen, 1e-5);
    TestDriver::advance(0.2);
    // 0.5 s into the turn in all, as if the pause had not happened.
    auto unpaused = MWNewLoadingView::spinAnimation();
    // 0.3 s before the pause and 0.2 s after it make 0.5 s, read from a fresh animation that never
    // paused.
    EXPECT_NEAR(angle(), std::get<double>(*unpaused.valueAt(0.5)), 1e-5);
    // Freezing works on the layer alone; the button still counts as loading.
    EXPECT_EQ(view->state(), MWEducationAudioView::kStateLoading);
}

// ---- Story row ----

TEST_F(MWEducationViewsTest, RowShowsTheStoryWithDefaultsForMissingFields) {
    MWEducationPlayCell cell;
    auto s = story(7);
    cell.drawCell(s);
    EXPECT_EQ(cell.title()->text(), "故事7");
    // 61 seconds are one minute and one second, both padded to two digits.
    EXPECT_EQ(cell.larkTime()->text(), "01:01");
    EXPECT_EQ(cell.infoLabel()->text(), "《专辑》 讲述人");
    // The story was given no picture, so the row falls back to the bundled icon.
    EXPECT_EQ(cell.icon()->urlPath(), "bundle://storyDefaultIcon.png");
    EXPECT_EQ(cell.curData(), s);

    // An empty album shows the speaker alone; a story without texts shows no garbage.
    s->setCategoryName("");
    cell.drawCell(s);
    EXPECT_EQ(cell.infoLabel()->text(), "讲述人");
    auto bare = std::make_shared<MWAStory>();
    // Drawn over the texts of the story before, so empty labels also prove that a reused row keeps
    // nothing old.
    cell.drawCell(bare);
    EXPECT_EQ(cell.title()->text(), "");
    EXPECT_EQ(cell.larkTime()->text(), "00:00");
    EXPECT_EQ(cell.infoLabel()->text(), "");
    // The leading digits count and the rest is dropped: "12x" is 12 seconds.
    bare->setTimeLength("12x");
    cell.drawCell(bare);
    EXPECT_EQ(cell.larkTime()->text(), "00:12");
}

TEST_F(MWEducationViewsTest, RowCornersAndTopLineFollowItsPlaceInTheList) {
    // The first three flags go into the row; the last three are what must be visible afterwards.
    struct Case {
        const char* name;
        bool first, last, hideTop;
        bool top, bottom, topLine; // shown
    };
    // A single row is first and last at once, and the first place wins: it shows the upper corners
    // and not the lower ones. The top line depends on its own flag alone.
    const Case cases[] = {
        {"single row", true, true, false, true, false, true},
        {"first of many", true, false, false, true, false, true},
        {"middle", false, false, true, false, false, false},
        {"last", false, true, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cell for each case, so no corner hidden or shown by the case before can decide the
        // result.
        MWEducationPlayCell cell;
        cell.setIsFirstCell(c.first);
        cell.setIsLastCell(c.last);
        cell.setHideShowTopLine(c.hideTop);
        // Drawn after the flags are set, since this is the step whose result is checked.
        cell.drawCell(story(1));
        EXPECT_EQ(!cell.leftSco()->isHidden(), c.top);
        EXPECT_EQ(!cell.rightUpSco()->isHidden(), c.top);
        EXPECT_EQ(!cell.leftDownSco()->isHidden(), c.bottom);
        EXPECT_EQ(!cell.rightDownSco()->isHidden(), c.bottom);
        EXPECT_EQ(!cell.topline()->isHidden(), c.topLine);
    }
}

TEST_F(MWEducationViewsTest, RowAudioStateDrivesTheSmallButton) {
    struct Case {
        int32_t audioState;
        bool storyPlaying;
        int32_t shown;
    };
    // 0 and 4 end as paused just like 3, while 9 is ignored. The case with 1 and a silent story
    // shows that the story's own flag outweighs the page's state.
    const Case cases[] = {
        {1, true, MWEducationAudioView::kStatePlaying},
        {2, true, MWEducationAudioView::kStateLoading},
        {3, true, MWEducationAudioView::kStatePaused},
        {4, true, MWEducationAudioView::kStatePaused},
        {0, true, MWEducationAudioView::kStatePaused},
        // A story that does not play is shown paused whatever the page set.
        {1, false, MWEducationAudioView::kStatePaused},
        // An unknown state leaves the button as it was (initial).
        {9, true, MWEducationAudioView::kStateInitial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audioState);
        // The case with state 9 needs a new cell: a shared one would still show the state of the
        // case before.
        MWEducationPlayCell cell;
        auto s = story(1);
        s->setIsPlaying(c.storyPlaying);
        cell.setAudioState(c.audioState);
        cell.drawCell(s);
        EXPECT_EQ(cell.audioView()->state(), c.shown);
    }
}

TEST_F(MWEducationViewsTest, RowTapsReachThePageAndFlipTheStory) {
    auto cell = std::make_shared<MWEducationPlayCell>();
    // The row needs a size of its own here, because taps are aimed at the views inside it.
    cell->setFrame(ui::Rect(0, 0, 320, 70));
    cell->setFunctionDelegate(page);
    cell->setIndex(4);
    auto s = story(42);
    // The flag and the loading state agree, so the tap starts from a row that really shows loading
    // and turns the flag to false.
    s->setIsPlaying(true);
    cell->setAudioState(2); // loading: a tap means pause
    cell->drawCell(s);
    show(cell);

    ASSERT_TRUE(TestDriver::tap(cell->audioView()));
    EXPECT_FALSE(s->isPlaying());
    cell->setAudioState(3); // paused: a tap means play, told the same way
    // Hands the new state to the small button without drawing the story again.
    cell->updateAudioState();
    ASSERT_TRUE(TestDriver::tap(cell->audioView()));
    EXPECT_TRUE(s->isPlaying());
    ASSERT_TRUE(TestDriver::tap(cell->downloadBtn()));
    // Play and pause both arrive as the same call with the same index; the page must tell them
    // apart itself, as MWEducationStoryPlayer::clickPlay does by comparing rows.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"clickPlay:4", "clickPlay:4", "onePress:42"}));

    // Without a page the tap changes nothing.
    page.reset();
    ASSERT_TRUE(TestDriver::tap(cell->audioView()));
    // The flag was true before the tap and stays so: it flips only when there is a page to tell,
    // or the row would show playback that nobody started.
    EXPECT_TRUE(s->isPlaying());
}

// ---- Header card ----

TEST_F(MWEducationViewsTest, HeaderCardShowsTheCourseByItsKind) {
    auto card = MWEducationPlayPersonView::initWithFrame(ui::Rect(0, 0, 320, 299));
    auto course = std::make_shared<MWCourse>();
    course->setStrName("第一课");
    course->setStrIntro("简介");
    course->setUPlays(12);
    course->setSpeciaName("老师");
    course->setIsAudio(true);
    card->setCourse(course);
    card->refreshView();
    EXPECT_EQ(card->playLabel()->text(), "播放次数 : 12");
    EXPECT_EQ(card->courseLabel()->text(), "第一课");
    EXPECT_EQ(card->infoLabel()->text(), "简介");
    EXPECT_EQ(card->nameLabel()->text(), "老师");
    EXPECT_EQ(card->titleLabel()->text(), "内容详情");
    EXPECT_FALSE(card->checkLabel()->isHidden());
    // An audio course keeps 20 points free below the text, which ends at 133 + 60 = 193. A video
    // course hides the "查看全部 >>" label and lets the text run on to 213.
    EXPECT_EQ(card->infoLabel()->frame(), ui::Rect(17, 133, 288, 60));

    // The card holds this same course object, but the change shows only after refreshView().
    course->setIsAudio(false);
    card->refreshView();
    EXPECT_TRUE(card->checkLabel()->isHidden());
    EXPECT_EQ(card->infoLabel()->frame(), ui::Rect(17, 133, 288, 80));

    // A course the server sent without texts shows empty labels.
    card->setCourse(std::make_shared<MWCourse>());
    card->refreshView();
    EXPECT_EQ(card->courseLabel()->text(), "");
    EXPECT_EQ(card->infoLabel()->text(), "");
    EXPECT_EQ(card->nameLabel()->text(), "");
    EXPECT_EQ(card->playLabel()->text(), "播放次数 : 0");
}

TEST_F(MWEducationViewsTest, HeaderCardTapsByAreaAndTheVideoIntroductionIsInert) {
    auto card = MWEducationPlayPersonView::initWithFrame(ui::Rect(0, 0, 320, 299));
    card->setFunctionDelegate(page);
    auto course = std::make_shared<MWCourse>();
    course->setIsAudio(true);
    card->setCourse(course);
    card->refreshView();
    show(card);

    ASSERT_TRUE(TestDriver::tap(card->shareButton()));
    ASSERT_TRUE(TestDriver::tap(card->teacherCard()));
    ASSERT_TRUE(TestDriver::tap(card->introductionCard()));
    // Three areas, three different calls in the order of the taps; none of them sets off a
    // neighbour's call as well.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"clickButton", "clickInfo", "clickDetailInfo"}));

    page->calls.clear();
    course->setIsAudio(false);
    card->refreshView();
    // The tap itself must still land, so the empty list below comes from the kind of course and
    // not from a missed touch.
    ASSERT_TRUE(TestDriver::tap(card->introductionCard()));
    EXPECT_TRUE(page->calls.empty());
}

// The picture-only buttons answer to a name, so a person's tool that taps by text reaches them: the play
// bar's name follows what a press does, the row's dots and the card's share button keep theirs.
TEST_F(MWEducationViewsTest, PictureButtonsAnswerToTheNameOfWhatTheyDo) {
    auto bar = MWEducationFuctionView::initWithFrame(ui::Rect(0, 88, 320, 100));
    bar->setFunctionDelegate(page);
    show(bar);
    // A new bar already has a name before any setButton call, and this tap supplies the first
    // entry of the list compared at the end.
    ASSERT_TRUE(TestDriver::tapText("播放"));
    struct Case {
        int32_t state;
        const char* name;
    } cases[] = {{3, "缓冲中"}, {1, "暂停"}, {2, "播放"}};
    for (const auto& c : cases) {
        bar->setButton(c.state);
        // Compares the view itself, so the name must belong to the button and not to a label or
        // picture near it.
        EXPECT_EQ(TestDriver::findView(c.name), bar->playButton()) << c.name;
    }
    // Taken out of the window so that the searches by text below meet only the next view.
    bar->removeFromSuperview();

    auto cell = std::make_shared<MWEducationPlayCell>();
    cell->setFrame(ui::Rect(0, 0, 320, 70));
    cell->setFunctionDelegate(page);
    cell->drawCell(story(42));
    show(cell);
    ASSERT_TRUE(TestDriver::tapText("更多"));
    cell->removeFromSuperview();

    auto card = MWEducationPlayPersonView::initWithFrame(ui::Rect(0, 0, 320, 299));
    card->setFunctionDelegate(page);
    card->setCourse(std::make_shared<MWCourse>());
    card->refreshView();
    show(card);
    ASSERT_TRUE(TestDriver::tapText("分享"));
    // One entry from each of the three views proves that the names led to the controls that act,
    // not merely to something with that text.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"playButtonPress", "onePress:42", "clickButton"}));
}

// The row's small round button is a picture too: its name says what a tap does now and which story it
// plays, so two rows are told apart and a reused row answers to its new story only.
TEST_F(MWEducationViewsTest, RowPlayButtonAnswersToWhatATapDoesAndItsStory) {
    auto first = std::make_shared<MWEducationPlayCell>();
    first->setFrame(ui::Rect(0, 0, 320, 70));
    first->setFunctionDelegate(page);
    first->setIndex(0);
    first->drawCell(story(1));
    auto second = std::make_shared<MWEducationPlayCell>();
    // Directly below the first row, so the two do not overlap and a tap lands in one of them only.
    second->setFrame(ui::Rect(0, 70, 320, 70));
    second->setFunctionDelegate(page);
    second->setIndex(1);
    second->drawCell(story(2));
    show(first);
    show(second);

    // The name is the action, a space and the story's name. Both rows offer "播放", so only the
    // story's name leads to the second one, whose index is 1.
    ASSERT_TRUE(TestDriver::tapText("播放 故事2"));
    EXPECT_EQ(page->calls, std::vector<std::string>{"clickPlay:1"});

    struct Case {
        int32_t audioState;
        const char* name;
    } cases[] = {{1, "暂停 故事1"}, {2, "缓冲中 故事1"}, {3, "播放 故事1"}};
    for (const auto& c : cases) {
        first->setAudioState(c.audioState);
        // The name must follow the state through this call alone, without drawing the row again.
        first->updateAudioState();
        EXPECT_EQ(TestDriver::findView(c.name), first->audioView()) << c.name;
    }

    first->drawCell(story(3)); // reused for another story
    // The old name must be gone altogether, or a search for story 1 would play story 3.
    EXPECT_EQ(TestDriver::findView("播放 故事1"), nullptr);
    // The row still has state 3 from the last case, so the new name starts with "播放" again, on the
    // same button object.
    EXPECT_EQ(TestDriver::findView("播放 故事3"), first->audioView());
}

} // namespace
