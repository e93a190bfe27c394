// The confirm screen's music chooser driven by taps: the add-photo button of the photo prompt while
// choosing and after, by sign-in and photo wall, and the preview strip's bar following the preview.
#include "app/foundation/CDPhoto.h"
#include "app/player/stream/StreamTestSupport.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWRecordComfirmMenuView.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "app/recording/screens/RecordingScreensTestSupport.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"

namespace {

// A preview player the test can wait for.
class WatchedPreview : public AudioModel {
public:
    bool feederSettled() const { return isFeederSettled(); }
};

class ComfirmMusicChooserTest : public RecordingScreensTest {
protected:
    void TearDown() override {
        MWNewRecordComfirmPlayView::setPreviewPlayerMaker({});
        upload_test::signIn(false);
        RecordingScreensTest::TearDown();
    }
    // One music, already on the phone.
    static void writeOneMusic() {
        core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
        core::Json list = core::Json::object();
        list["1"] = {{"id", 11}, {"name", "quiet"}, {"audiourl", "http://x/quiet.mp3"}};
        ASSERT_TRUE(core::PropertyList::write(MWRecordBgMusicManager::musicsPlistPath(), list));
        writePcm(MWRecordBgMusicManager::bgMusicFolder() + "/quiet", 11025, 2, 11025 * 8, 100);
    }
    static bool addPhotoShown(const MWNewRecordComfirmPlayView& confirm) {
        const auto& button = confirm.imageView()->confirmAddButton();
        return button && ui::TestDriver::isVisible(*button);
    }
};

TEST_F(ComfirmMusicChooserTest, TheAddPhotoButtonFollowsSignInAndTheWallWhileChoosingAndAfter) {
    struct Case {
        const char* name;
        bool signedIn;
        bool whileChoosing;
        bool afterChoosing;
    };
    writeOneMusic(); // the add-music button shows only with musics to choose from
    // Signed out, or signed in with nothing on the wall, the screen shows the photo prompt.
    for (const Case& c :
         {Case{"signed out", false, true, false}, Case{"signed in, empty wall", true, true, false}}) {
        SCOPED_TRACE(c.name);
        upload_test::signIn(c.signedIn);
        upload_test::setBabyName(c.signedIn ? std::optional<std::string>("小明") : std::nullopt);
        auto confirm = recordAndConfirm(2.0);
        ASSERT_TRUE(confirm);
        ASSERT_TRUE(confirm->imageView()->confirmAddButton()) << "the photo prompt is shown";

        ASSERT_TRUE(ui::TestDriver::tap(confirm->addBgButton()));
        advance(1.0);
        ASSERT_EQ(confirm->viewStatus(), 2);
        EXPECT_EQ(addPhotoShown(*confirm), c.whileChoosing);

        ASSERT_TRUE(ui::TestDriver::tap(confirm->saveButton())); // nothing chosen: leaves the chooser
        advance(1.0);
        ASSERT_EQ(confirm->viewStatus(), 1);
        EXPECT_EQ(addPhotoShown(*confirm), c.afterChoosing);
        confirm->stopStory();
        nav_->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
    }
}

TEST_F(ComfirmMusicChooserTest, ThePreviewStripsBarMovesWithItsTime) {
    writeOneMusic();
    MWNewRecordComfirmPlayView::setPreviewPlayerMaker([] { return std::make_shared<WatchedPreview>(); });
    auto confirm = recordAndConfirm(8.0);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(ui::TestDriver::tap(confirm->addBgButton()));
    advance(1.0);
    auto music = confirm->menuView()->buttonForMusic(1);
    ASSERT_TRUE(music);
    ASSERT_TRUE(ui::TestDriver::tap(music));
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return confirm->isFinishConver(); }, std::chrono::seconds(20)));
    auto preview = std::dynamic_pointer_cast<WatchedPreview>(confirm->audioModel());
    ASSERT_TRUE(preview);
    const auto& strip = confirm->bgProgressView();
    stream_testing::StreamClock driver(clock_.clock(), [&] { return preview->feederSettled(); });
    ASSERT_TRUE(driver.advanceUntil([&] { return preview->progress() >= 3.0; }, 10));
    driver.advanceUntil([] { return false; }, MWNewRecordComfirmPlayView::kPreviewTick);
    const double played = preview->progress();
    EXPECT_NE(strip->currentTimeLabel()->text(), "00:00");
    EXPECT_NEAR(strip->currentPlayProgress(), played / confirm->recordDuration(), 0.1)
        << "the bar stands where the time says";
    EXPECT_GT(strip->currentPlayProgress(), 0.2f);
}

} // namespace

namespace {

TEST_F(ComfirmMusicChooserTest, BackFromTheChooserTheMainStripShowsTheRecordingsLengthAgain) {
    writeOneMusic();
    MWNewRecordComfirmPlayView::setPreviewPlayerMaker([] { return std::make_shared<WatchedPreview>(); });
    auto confirm = recordAndConfirm(8.0);
    ASSERT_TRUE(confirm);
    const auto& strip = confirm->progressView();
    const std::string length = strip->totalTimeLabel()->text();
    ASSERT_EQ(length, "00:0" + std::to_string(confirm->recordDuration()));

    // Confirmed with the music, and left with the back button after previewing it: either way the preview
    // stopped the record player under the main strip.
    for (bool confirmIt : {true, false}) {
        SCOPED_TRACE(confirmIt ? "confirmed" : "back");
        ASSERT_TRUE(ui::TestDriver::tap(confirm->addBgButton()));
        advance(1.0);
        auto music = confirm->menuView()->buttonForMusic(1);
        ASSERT_TRUE(music);
        ASSERT_TRUE(ui::TestDriver::tap(music));
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return confirm->isFinishConver(); },
                                                    std::chrono::seconds(20)));
        if (confirmIt) {
            ASSERT_TRUE(ui::TestDriver::tap(confirm->saveButton()));
        } else {
            ASSERT_TRUE(ui::TestDriver::tap(confirm->navView()->backButton()));
        }
        advance(1.0);
        ASSERT_EQ(confirm->viewStatus(), 1);
        EXPECT_TRUE(ui::TestDriver::isVisible(*strip));
        EXPECT_EQ(strip->totalTimeLabel()->text(), length) << "the length, not 00:00";
        EXPECT_EQ(strip->currentTimeLabel()->text(), "00:00");
    }
    confirm->stopStory();
}

} // namespace

namespace {

class ChosenMusic : public MWRecordBgComfirmDelegate {
public:
    void setBgMusic(int number) override { chosen.push_back(number); }
    std::vector<int> chosen;
};

// The chooser shows every music's name under its picture, and the name chooses the music as the picture
// does; without a list it is the plain voice alone, 60 points wide.
TEST_F(ComfirmMusicChooserTest, TheChooserShowsEachMusicsNameAndATapOnItChoosesIt) {
    auto delegate = std::make_shared<ChosenMusic>();
    auto show = [&] {
        auto chooser = MWRecordComfirmMenuView::create(ui::Rect(0, 362, 320, 80));
        chooser->setFunctionDelegate(delegate);
        nav_->topViewController()->view()->addSubview(chooser);
        return chooser;
    };
    auto bare = show();
    EXPECT_EQ(bare->contentSize().width, 60);
    ASSERT_EQ(bare->buttons().size(), 1u);
    ASSERT_TRUE(ui::TestDriver::tapText("原声"));
    EXPECT_EQ(delegate->chosen, std::vector<int>{0});
    bare->removeFromSuperview();

    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    core::Json list = core::Json::object();
    list["1"] = {{"id", 11}, {"name", "森林"}, {"audiourl", "http://x/1.mp3"}};
    list["2"] = {{"id", 12}, {"name", "小河"}, {"audiourl", "http://x/2.mp3"}};
    ASSERT_TRUE(core::PropertyList::write(MWRecordBgMusicManager::musicsPlistPath(), list));
    auto chooser = show();
    EXPECT_EQ(chooser->contentSize().width, 60 + 2 * MWRecordComfirmMenuView::kStep);
    EXPECT_EQ(chooser->contentSize().height, 80);
    ASSERT_EQ(chooser->labels().size(), 3u);
    const std::vector<std::string> names = {"原声", "森林", "小河"};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto& label = chooser->labels()[i];
        EXPECT_EQ(label->text(), names[i]);
        EXPECT_TRUE(ui::TestDriver::isVisible(*label));
        EXPECT_LE(label->frame().maxY(), chooser->buttons()[i]->bounds().height()) << "inside its button";
        EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Left);
        EXPECT_EQ(chooser->buttons()[i]->accessibilityLabel(), names[i]);
    }
    ASSERT_TRUE(ui::TestDriver::tapText("小河"));
    ASSERT_TRUE(ui::TestDriver::tap(chooser->buttonForMusic(1)));
    EXPECT_EQ(delegate->chosen, (std::vector<int>{0, 2, 1}));
    chooser->removeFromSuperview();

    // On the confirm screen the names stand clear of the bottom strip with the save button.
    auto confirm = recordAndConfirm(2.0);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(ui::TestDriver::tap(confirm->addBgButton()));
    const ui::Rect strip = confirm->saveButton()->superview()->convertRect(
        confirm->saveButton()->superview()->bounds(), nullptr);
    for (const auto& label : confirm->menuView()->labels()) {
        SCOPED_TRACE(label->text());
        EXPECT_TRUE(ui::TestDriver::isVisible(*label));
        EXPECT_LE(label->convertRect(label->bounds(), nullptr).maxY(), strip.y());
    }
    confirm->stopStory();
}

} // namespace
