// The confirm screen: the naming rules, saving into the store and the MP3 made from it (decoded again), a
// second save refused, and the background music confirmed being the one in the mix.
#include "app/account/GWSignUpManager.h"
#include "app/foundation/CDRecord.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWProgressIndicator.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/screens/MWRecordNameRules.h"
#include "app/recording/screens/RecordingScreensTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Thread.h"
#include "platform/media/AudioFile.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/ui/TextField.h"

namespace {

class MWNewRecordComfirmPlayViewTest : public RecordingScreensTest {
protected:
    // Two downloaded musics: a quiet one (1) and a loud one (2).
    static void writeTwoMusics() {
        core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
        core::Json list = core::Json::object();
        list["1"] = {{"id", 11}, {"name", "quiet"}, {"audiourl", "http://x/quiet.mp3"}};
        list["2"] = {{"id", 12}, {"name", "loud"}, {"audiourl", "http://x/loud.mp3"}};
        ASSERT_TRUE(core::PropertyList::write(MWRecordBgMusicManager::musicsPlistPath(), list));
        writePcm(MWRecordBgMusicManager::bgMusicFolder() + "/quiet", 11025, 2, 11025, 0);
        writePcm(MWRecordBgMusicManager::bgMusicFolder() + "/loud", 11025, 2, 11025, 20000);
    }
    // Confirms the quiet music, then previews the loud one: leaving the chooser now mixes the quiet again.
    static void confirmQuietThenPreviewLoud(const std::shared_ptr<MWNewRecordComfirmPlayView>& confirm) {
        confirm->addBgMusic();
        // The save button answers to the word its picture shows: 确定 in the chooser, 保存 again after it.
        EXPECT_EQ(confirm->saveButton()->currentTitle(), "确定");
        confirm->setBgMusic(1);
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return confirm->isFinishConver(); },
                                                    std::chrono::seconds(20)));
        confirm->saveButtonPressed(); // confirm the quiet music
        EXPECT_EQ(confirm->bgSaveMusicID(), 1);
        EXPECT_EQ(confirm->addBgLabel()->text(), "quiet");
        EXPECT_EQ(confirm->saveButton()->currentTitle(), "保存");
        confirm->addBgMusic();
        confirm->setBgMusic(2);
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return confirm->isFinishConver(); },
                                                    std::chrono::seconds(20)));
    }
    // Mixing with silence leaves the recording as it was: the mix holds the quiet music.
    static void expectTheQuietMix(const std::shared_ptr<MWNewRecordComfirmPlayView>& confirm) {
        auto read = media::readWav(confirm->recordedFile() + "bg");
        ASSERT_TRUE(read);
        auto rawRead = media::readWav(confirm->recordedFile());
        ASSERT_TRUE(rawRead);
        // The mix is written in whole blocks: its last block runs on with the (silent) background.
        ASSERT_GE(read->samples.size(), rawRead->samples.size());
        read->samples.resize(rawRead->samples.size());
        EXPECT_EQ(read->samples, rawRead->samples) << "mixing with silence leaves the recording as it was";
    }
    static std::shared_ptr<ui::TextField> nameField() {
        auto alert = topAlert();
        return alert ? alert->textFieldAtIndex(0) : nullptr;
    }
    // Saves under `name` and waits (bounded) for the conversion.
    void save(const std::shared_ptr<MWNewRecordComfirmPlayView>& confirm, const std::string& name) {
        ui::TestDriver::tap(confirm->saveButton());
        auto field = nameField();
        ASSERT_TRUE(field);
        ASSERT_TRUE(ui::TestDriver::typeText(field, name));
        ASSERT_TRUE(confirm->nameDoneEnabled()) << name;
        ASSERT_TRUE(ui::TestDriver::clickAlertButton("完成"));
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return confirm->convertingRecord() != nullptr; },
                                                    std::chrono::seconds(20)));
        waitForConversions();
    }
};

TEST(MWRecordNameRulesTest, NamesAreCheckedAsTheDialogChecksThem) {
    struct Case {
        const char* name;
        bool special;
    };
    const Case cases[] = {
        {"小红帽", false}, {"BLUE", false}, {"Bleu", false}, {"a b.c", false}, {"blue whale", true},
        {"Blue", true},    {"a-b", true},   {"a/b", true},   {"好？", true},   {"tab\there", true},
        {"《书》", true},  {"100€", true},  {"x_y", true},   {"a,b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWRecordNameRules::isIncludeSpecialCharact(c.name), c.special) << c.name;
    }
    EXPECT_FALSE(MWRecordNameRules::saveBtnState("  \t ", false, false)) << "spaces only";
    EXPECT_TRUE(MWRecordNameRules::saveBtnState(" 小红帽 ", false, false));
    EXPECT_FALSE(MWRecordNameRules::saveBtnState("小红帽", true, false));
    EXPECT_EQ(MWRecordNameRules::alertTitle(true, true), "故事名称已经存在");
    EXPECT_EQ(MWRecordNameRules::alertTitle(false, true), "名称只能设定中文、字母或数字");
    EXPECT_EQ(MWRecordNameRules::alertTitle(false, false), "故事命名");
}

TEST_F(MWNewRecordComfirmPlayViewTest, TheDialogCutsLongNamesAndRefusesDuplicates) {
    auto confirm = recordAndConfirm(3);
    ASSERT_TRUE(confirm);
    auto old = CDRecord::createNewObject();
    ASSERT_TRUE(old->setDisplay_name("Tom"));
    ASSERT_TRUE(CDRecord::saveCurrentContext());

    EXPECT_TRUE(confirm->saveButton()->isExclusiveTouch());
    ui::TestDriver::tap(confirm->saveButton());
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "请为录音取个名字");
    auto field = nameField();
    ASSERT_TRUE(field);
    // Before any edit "完成" is off: a tap on it leaves the dialog up.
    auto done = topAlert()->buttons().at(1);
    EXPECT_EQ(done->titleForState(ui::ControlStateNormal), "完成");
    EXPECT_FALSE(done->isEnabled());
    ui::TestDriver::tap(done);
    ASSERT_TRUE(topAlert()) << "a tap on the disabled done closed the dialog";
    EXPECT_EQ(nameField(), field);
    ASSERT_FALSE(ui::TestDriver::typeText(field, "abcdefghijklmnopqrstuvwxy")) << "25 characters";
    EXPECT_EQ(field->text(), "abcdefghijklmnopqrst");
    EXPECT_TRUE(confirm->nameDoneEnabled());
    EXPECT_TRUE(done->isEnabled());

    field->setText("");
    ASSERT_TRUE(ui::TestDriver::typeText(field, "Tom"));
    EXPECT_EQ(topAlert()->title(), "故事名称已经存在");
    EXPECT_FALSE(confirm->nameDoneEnabled());
    EXPECT_FALSE(done->isEnabled());

    // The field's clear button shows whenever it holds text; a finger on it empties the field, and the
    // title and "完成" follow the empty name.
    ASSERT_TRUE(field->isClearButtonShown());
    const ui::Rect clear = field->convertRect(field->clearButtonRect(), nullptr);
    ASSERT_TRUE(ui::TestDriver::tapAt({clear.midX(), clear.midY()}));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(topAlert()->title(), "故事命名");
    EXPECT_FALSE(done->isEnabled());
    ASSERT_TRUE(ui::TestDriver::typeText(field, "Tom"));
    field->resignFirstResponder();
    EXPECT_TRUE(field->isClearButtonShown()) << "shown also while another view has the keyboard";
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("完成"));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(CDRecord::count(), 1u) << "a disabled done saves nothing";
}

TEST_F(MWNewRecordComfirmPlayViewTest, SavingMakesTheRecordAndACompleteMp3AndRefusesASecondSave) {
    auto confirm = recordAndConfirm(10.02);
    ASSERT_TRUE(confirm);
    int finishes = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        MWNewRecordComfirmPlayView::kSaveFinishNotification, [&](const core::Notification&) { ++finishes; });
    save(confirm, "小红帽");
    if (HasFatalFailure()) return;
    core::RunLoop::main()->runUntilIdle();

    auto record = confirm->convertingRecord();
    EXPECT_EQ(record->display_name(), "小红帽");
    EXPECT_EQ(record->audio_duration(), 10);
    EXPECT_EQ(record->localCached(), 1);
    const std::string file = record->audio_fileName().value_or("");
    EXPECT_EQ(file, MWStoryRecorder::mp3FileName("小红帽", core::Clock::current()))
        << "the name, then the saving time";
    EXPECT_TRUE(record->hasConvertMp3().value_or(false));
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(confirm->progressAlert()) << "the progress dialog closed";

    expectConvertedMp3(record->audio_path().value_or(""), 10.0);
    if (HasFatalFailure()) return;

    // Saving again (under another name) is refused at once: no dialog that can never close.
    ui::TestDriver::tap(confirm->saveButton());
    EXPECT_FALSE(nameField());
    EXPECT_EQ(CDRecord::count(), 1u);

    // A new recording does not give the saved recording's files up.
    auto again = openRecordScreen();
    ui::TestDriver::tap(again->recordBtn());
    EXPECT_TRUE(core::files::exists(record->audio_path().value_or("")));
}

TEST_F(MWNewRecordComfirmPlayViewTest, TheSavingDialogShowsTheConversionOnItsProgressIndicator) {
    auto confirm = recordAndConfirm(10.02);
    ASSERT_TRUE(confirm);
    ui::TestDriver::tap(confirm->saveButton());
    ASSERT_TRUE(ui::TestDriver::typeText(nameField(), "小红帽"));
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("完成"));
    // The record is made on the work queue; the dialog opens with it, before any progress step.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return confirm->progressAlert() != nullptr; },
                                                std::chrono::seconds(20)));
    auto alert = confirm->progressAlert();
    EXPECT_EQ(alert->title(), "正在保存");
    EXPECT_EQ(alert->numberOfButtons(), 0);
    auto indicator = confirm->progressIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isDescendantOf(*alert));
    EXPECT_EQ(indicator->label()->text(), "保存0%");
    alert->layoutIfNeeded();
    const ui::Rect inside = alert->bounds();
    EXPECT_TRUE(inside.contains(indicator->frame())) << "the indicator lies inside the dialog";

    // Each step the converter reports (after the screen has shown it): the bar and whole percentages.
    std::vector<std::string> texts;
    std::vector<float> bars;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWRecordConvertProgressNotification, [&](const core::Notification&) {
            texts.push_back(indicator->label()->text());
            bars.push_back(indicator->progressView()->progress());
        });
    waitForConversions();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "保存8%") << "(4096 + 32768) / (4096 + 441882) of a 10.02 s recording";
    EXPECT_NEAR(bars.front(), 0.0827, 0.0001);
    EXPECT_EQ(texts.back(), "保存100%");
    EXPECT_FLOAT_EQ(bars.back(), 1.0f);
    EXPECT_FALSE(confirm->progressAlert()) << "closed at 100%";
}

TEST_F(MWNewRecordComfirmPlayViewTest, TheSavedMixHoldsTheConfirmedMusicNotTheLastPreviewed) {
    writeTwoMusics();
    auto confirm = recordAndConfirm(2);
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->addBgButton()->isHidden());
    confirmQuietThenPreviewLoud(confirm);
    if (HasFatalFailure()) return;
    // Leave the chooser without confirming the loud one.
    confirm->navViewBackPress();
    EXPECT_EQ(confirm->bgSaveMusicID(), 1);
    EXPECT_EQ(confirm->mixedMusicID(), 1);
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return !confirm->isRemixing(); }, std::chrono::seconds(20)));
    expectTheQuietMix(confirm);
}

TEST_F(MWNewRecordComfirmPlayViewTest, TheConfirmedMusicIsMixedAgainOffTheMainThreadWhilePlayAndSaveWait) {
    writeTwoMusics();
    auto confirm = recordAndConfirm(2);
    ASSERT_TRUE(confirm);
    confirmQuietThenPreviewLoud(confirm);
    if (HasFatalFailure()) return;

    // The next mix parks where it starts (a mix on the main thread is only noted: parking it would hang).
    ThreadPark park(MWRecordBgMusicManager::setMixStartHookForTesting);

    confirm->navViewBackPress();
    ASSERT_FALSE(park.calledOnMain()) << "leaving the chooser mixed on the main thread";
    ASSERT_TRUE(park.waitParked());
    EXPECT_TRUE(confirm->isRemixing());
    EXPECT_EQ(confirm->addBgLabel()->text(), "quiet") << "the screen is back in its main mode";

    // Playing waits for the mix; "取消" gives the wait up and the mix goes on.
    confirm->playRecord();
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "合成中");
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("取消"));
    EXPECT_FALSE(topAlert());
    EXPECT_TRUE(confirm->isRemixing());

    // Saving waits too, and asks for the name once the mix is done.
    ui::TestDriver::tap(confirm->saveButton());
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "合成中");
    EXPECT_FALSE(nameField());
    park.release();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !confirm->isRemixing() && nameField(); },
                                                std::chrono::seconds(20)));
    EXPECT_EQ(topAlert()->title(), "请为录音取个名字");
    expectTheQuietMix(confirm);
}

// Signed out, the picture's add button starts the QQ sign-in over the screen, with the app's registered id
// and callback (a sign-in page asked for without them says only "参数错误").
TEST_F(MWNewRecordComfirmPlayViewTest, AddPhotosSignedOutOpensTheQQSignInWithTheAppsIdAndCallback) {
    auto confirm = recordAndConfirm(2);
    ASSERT_TRUE(confirm);
    auto manager = GWSignUpManager::sharedInstance();
    ASSERT_FALSE(manager->page());
    confirm->addPhotosPress();
    ASSERT_TRUE(manager->page());
    EXPECT_EQ(manager->item().platform, 1);
    EXPECT_EQ(manager->item().appID, "100371282");
    EXPECT_EQ(manager->item().callBackURL, "http://www.garrow-mowlo.com/qqlogin/");
    const std::string address = manager->authorizeURL();
    EXPECT_NE(address.find("?client_id=100371282&"), std::string::npos) << address;
    EXPECT_NE(address.find("&redirect_uri=http%3A%2F%2Fwww.garrow-mowlo.com%2Fqqlogin%2F&"),
              std::string::npos)
        << address;
    manager->closePage();
}

} // namespace
