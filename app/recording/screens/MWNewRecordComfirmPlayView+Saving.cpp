// The confirm screen's name dialog and save sequence.
#include <algorithm>
#include <ostream>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWProgressIndicator.h"
#include "app/recording/MWRecordBgMusicAction.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/screens/MWRecordNameRules.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/ui/NavigationController.h"

namespace {

// "正在保存": no button, the conversion's progress indicator (its bar and "保存N%") over the room its
// message keeps free between the title and the alert's bottom edge.
class SaveProgressAlert : public ui::AlertView {
public:
    // Two line breaks make the message label tall enough to reserve the room. messageHeight also
    // finds the label by this exact text, so both uses must keep the same constant.
    static constexpr const char* kRoom = "\n\n";
    static constexpr double kIndicatorHeight = 30;

    explicit SaveProgressAlert(std::shared_ptr<MWProgressIndicator> indicator)
        : ui::AlertView("正在保存", kRoom), indicator_(std::move(indicator)) {
        addSubview(indicator_);
    }

    // The base class goes first, because the bounds and the message's frame are read from its
    // result. In an alert 270 wide and 140 high with a message of 40, bottom is 128 and top 88, so
    // the indicator covers 88 to 118 at a width of 230. A message of 20 is raised to the
    // indicator's 30, giving a top of 98.
    void layoutSubviews() override {
        ui::AlertView::layoutSubviews();
        const double bottom = bounds().height() - 12;
        const double top = bottom - std::max(messageHeight(), kIndicatorHeight);
        indicator_->setFrame(ui::Rect(20, top, bounds().width() - 40, kIndicatorHeight));
    }

    // The blank message is room, not text: the dump shows the title alone.
    void describe(std::ostream& out) const override { out << " title=\"" << title() << "\""; }

private:
    // Returns 0 when no label carries the blank message; layoutSubviews then falls back to the
    // indicator's own height.
    double messageHeight() const {
        for (const auto& view : subviews()) {
            auto text = std::dynamic_pointer_cast<ui::Label>(view);
            if (text && text->text() == kRoom) return text->frame().height();
        }
        return 0;
    }

    std::shared_ptr<MWProgressIndicator> indicator_;
};

// A function-local static, built on first use and shared by all confirm screens. It stays empty
// until a maker is set, and enterOtherListController then pushes nothing.
MWNewRecordComfirmPlayView::AfterSaveScreenMaker& afterSaveMaker() {
    static MWNewRecordComfirmPlayView::AfterSaveScreenMaker maker;
    return maker;
}

} // namespace

void MWNewRecordComfirmPlayView::setAfterSaveScreenMaker(AfterSaveScreenMaker maker) {
    afterSaveMaker() = std::move(maker);
}

// One button with two meanings: in chooser mode (viewStatus_ 2) it confirms the music, otherwise
// it starts saving the recording. remixFinished calls it again when a save was waiting for the
// mix, so the checks below run afresh then.
void MWNewRecordComfirmPlayView::saveButtonPressed() {
    if (viewStatus_ == 2) {
        // Confirming the chooser's choice.
        isSelectSave_ = true;
        // The previewed music becomes the confirmed one, with 0 for none. resumeBgMusicUI later
        // puts this id back into the manager.
        bgSaveMusicID_ = bgMusicID_;
        if (bgSaveMusicID_ >= 1) {
            std::vector<MWRecordBgMusicData> musics;
            MWRecordBgMusicAction::getLocalMusic(musics);
            // Music ids count from 1 and the list from 0, so id 3 takes musics[2]. An id beyond
            // the list leaves musicName_ unchanged.
            if (size_t(bgSaveMusicID_) <= musics.size())
                musicName_ = musics[size_t(bgSaveMusicID_) - 1].name.value_or("");
        }
        // With the preview's mix finished the chooser closes at once. Otherwise isSelectSave_
        // stays set, and converfinish closes the waiting alert and the chooser when the mix ends.
        if (isFinishConver_) {
            resumeBgMusicUI();
        } else {
            auto waiting =
                std::make_shared<ui::AlertView>("合成中", "", std::weak_ptr<ui::AlertViewDelegate>{}, "取消");
            waiting->show();
            waitingAlert_ = waiting;
        }
        return;
    }
    // The mix is still writing the file that saving would take, so the request is only noted here.
    if (isRemixing()) {
        waitForRemix(AfterRemix::Save); // the name dialog once the confirmed music is mixed
        return;
    }
    if (saved_ || pcmFileName_.empty() || !core::files::exists(recordedFile_)) {
        showToast(saved_ ? "这段录音已经保存过了" : "录音文件不存在，无法保存");
        return;
    }
    showAlert(MWRecordNameRules::kFirstTitle);
}

void MWNewRecordComfirmPlayView::showAlert(const std::string& title) {
    auto alert = std::make_shared<ui::AlertView>(title, "", me(), "取消", std::vector<std::string>{"完成"});
    alert->setTag(kNameAlertTag);
    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    // Cleared for each new dialog, so that a name accepted in an earlier one does not count for
    // this one.
    nameDoneEnabled_ = false;
    if (auto field = alert->textFieldAtIndex(0)) {
        field->setPlaceholder("快来给音频起个名字吧");
        field->setClearButtonMode(ui::TextFieldViewMode::Always);
        field->setDelegate(me());
        // The field keeps the handler, so it holds the screen weakly and an open dialog does not
        // keep the screen alive.
        std::weak_ptr<MWNewRecordComfirmPlayView> weak = me();
        field->addHandler(ui::ControlEventEditingChanged, [weak](ui::Control& c) {
            if (auto s = weak.lock()) s->textFieldDidChange(static_cast<ui::TextField&>(c));
        });
    }
    alert->show();
    // "完成" waits for a usable name: a tap on it before the first edit must not close the dialog.
    if (alert->buttons().size() > 1) alert->buttons()[1]->setEnabled(false);
    if (auto field = alert->textFieldAtIndex(0)) field->becomeFirstResponder();
    nameAlert_ = alert;
}

// Works out the whole text after the edit before allowing it. With a limit of 10, pasting 4 units
// into 8 would give 12: the field gets the shortened text directly and the edit is refused, or it
// would be applied on top.
bool MWNewRecordComfirmPlayView::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                                 const std::string& replacement) {
    // The text the edit would make, in UTF-16 units as the field counts them.
    std::u16string text = core::toUtf16(field.text());
    // Start and length are clamped to the text: a range at 7 of length 5 in a text of 6 units
    // becomes position 6, length 0, which appends instead of throwing.
    const size_t at = std::min(range.location, text.size());
    text.replace(at, std::min(range.length, text.size() - at), core::toUtf16(replacement));
    const std::string next = core::fromUtf16(text);
    if (core::utf16Length(next) <= MWRecordNameRules::kMaxLength) return true;
    field.setText(MWRecordNameRules::limitLength(next));
    // The refused edit brings no change event of its own, so the title and the button are brought
    // up to date by hand.
    textFieldDidChange(field);
    return false;
}

// Judges the whole current text on each change, so the title and the button depend on no earlier
// state. The verdict is also kept in nameDoneEnabled_, apart from the button.
void MWNewRecordComfirmPlayView::textFieldDidChange(ui::TextField& field) {
    const std::string& text = field.text();
    // A name that cannot be a file name counts as forbidden too (it would never reach the disk).
    const bool special =
        MWRecordNameRules::isIncludeSpecialCharact(text) || (!text.empty() && !core::files::isSafeName(text));
    const bool repeat = CDRecord::hasRecord(text);
    nameDoneEnabled_ = MWRecordNameRules::saveBtnState(text, repeat, special);
    if (auto alert = nameAlert_.lock()) {
        alert->setTitle(MWRecordNameRules::alertTitle(repeat, special));
        alert->layoutIfNeeded();
        if (alert->buttons().size() > 1) alert->buttons()[1]->setEnabled(nameDoneEnabled_);
    }
}

// Return only puts the keyboard away; saving is left to "完成", with its check of the name.
bool MWNewRecordComfirmPlayView::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void MWNewRecordComfirmPlayView::alertDoneWithName(const std::string& text) {
    recordName_ = text;
    saveRecordData();
}

// Works in two steps. The block creates and stores the record on the operation queue, then the
// completion fetches it again and starts the MP3 conversion, whose notifications drive the rest.
void MWNewRecordComfirmPlayView::saveRecordData() {
    if (CDRecord::hasRecord(recordName_)) return;
    if (saved_ || pcmFileName_.empty() || !core::files::exists(recordedFile_)) {
        showToast("这段录音已经保存过了");
        return;
    }
    // Set before the work is queued, so that a second request is refused while the first is still
    // running. The completion takes it back when no record was stored.
    saved_ = true;
    // Carries the result from the block to the completion. Only the id crosses over, because a
    // record is fetched for the thread that uses it; an empty id means nothing was stored.
    struct Made {
        std::optional<store::ObjectID> id;
    };
    auto made = std::make_shared<Made>();
    // Copies, so that the block needs nothing from the screen, which may be gone by the time it
    // runs.
    const std::string name = recordName_;
    const std::string pcm = pcmFileName_;
    const int32_t duration = recordDuration_;
    std::weak_ptr<MWNewRecordComfirmPlayView> weak = me();
    auto block = [made, name, pcm, duration] {
        MWStoryRecorder::createRecordsFolder();
        // Read once, so that the file name, the creation time and the update time agree.
        const core::TimePoint now = core::Clock::current();
        const std::string mp3 = MWStoryRecorder::mp3FileName(name, now);
        auto record = CDRecord::createNewObject();
        if (!record->setDisplay_name(name) || !record->setAudio_fileName(mp3) ||
            !record->setPcm_fileName(pcm)) {
            // A refused name must not leave a half-filled record behind for a later save of the
            // context to store.
            record->deleteSelf();
            return;
        }
        record->setAudio_path(MWUtilityClass::fileWithPath("recorders/" + mp3));
        record->setCreate_ts(now);
        record->setUpdate_ts(now);
        record->setAudio_duration(duration);
        record->setLocalCached(1);
        // The id is handed over only after a successful save, so the completion treats a failed
        // save like a refused name.
        if (CDRecord::saveCurrentContext()) made->id = record->objectID();
    };
    auto completion = [weak, made] {
        auto self = weak.lock();
        if (!self) return;
        auto record = made->id ? CDRecord::getCurrentThreadRecordWithID(*made->id) : nullptr;
        if (!record) {
            // Opens the way for another attempt, since the recording has not been stored.
            self->saved_ = false;
            showToast("保存失败，请重试");
            return;
        }
        MWRecordBgMusicManager::shareInstance()->setBgMusicID(self->bgSaveMusicID_);
        self->convertingRecord_ = record;
        // Watch before starting, so that no progress step and no end can be missed.
        self->watchConversion();
        self->progressIndicator_ = std::make_shared<MWProgressIndicator>(ui::Rect(0, 0, 230, 30));
        self->progressIndicator_->setCovertToMp3progress(0);
        auto progress = std::make_shared<SaveProgressAlert>(self->progressIndicator_);
        progress->show();
        self->progressAlert_ = progress;
        MWStoryRecorder::sharedInstance()->beginToConvertMp3(record);
        // beginToConvertMp3 gives no result, so the record's flag tells whether it started. This
        // comes after progressAlert_ is set, because conversionFailed has to close that alert.
        if (!record->isConvertingMp3()) self->conversionFailed(); // nothing could be converted
        // The recording now belongs to the record: a new recording must not give its files up.
        MWStoryRecorder::sharedInstance()->releaseRecordedFile();
    };
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(block, completion));
}

// Both observers are bound to convertingRecord_, which must therefore be set first; other
// recordings' conversions do not reach this screen. Resetting a token ends its observation.
void MWNewRecordComfirmPlayView::watchConversion() {
    std::weak_ptr<MWNewRecordComfirmPlayView> weak = me();
    auto& center = core::NotificationCenter::defaultCenter();
    progressToken_ = center.addObserver(kMWRecordConvertProgressNotification, convertingRecord_,
                                        [weak](const core::Notification&) {
                                            if (auto s = weak.lock()) s->refreshProgress();
                                        });
    failedToken_ = center.addObserver(kMWRecordConvertFailedNotification, convertingRecord_,
                                      [weak](const core::Notification&) {
                                          if (auto s = weak.lock()) s->conversionFailed();
                                      });
}

// Reached from the failure notification or straight from the save's completion. The observers go
// first, so that a late notification cannot show a second alert.
void MWNewRecordComfirmPlayView::conversionFailed() {
    progressToken_.reset();
    failedToken_.reset();
    saveAlertDismiss();
    auto alert = std::make_shared<ui::AlertView>("保存失败", "录音没能保存成MP3，请稍后再试。",
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, "确定");
    alert->show();
}

// Takes the progress from the record, not from the notification. At 0.5 only the bar moves; at
// exactly 1, with the alert still visible, the alert closes and the next screen follows.
void MWNewRecordComfirmPlayView::refreshProgress() {
    if (!convertingRecord_) return;
    const float progress = convertingRecord_->pcmConvertToMp3Progress();
    auto alert = progressAlert_.lock();
    if (alert && progressIndicator_) progressIndicator_->setCovertToMp3progress(progress);
    if (progress == 1.0f && alert && alert->isVisible()) {
        // Ended before moving on, so that a repeated notification at 1 cannot push the next screen
        // twice.
        progressToken_.reset();
        saveAlertDismiss();
        enterOtherListController();
        // The confirmed music decides the event: id 0 reports a plain save, 1 and above a save
        // with music.
        MWStatHelper::reportEvent(bgSaveMusicID_ < 1 ? kSaveEvent : kSaveWithMusicEvent);
    }
}

// Index -1 stands for no button, as no one pressed any. When the alert is already gone, only the
// two fields are cleared.
void MWNewRecordComfirmPlayView::saveAlertDismiss() {
    if (auto alert = progressAlert_.lock()) alert->dismissWithClickedButtonIndex(-1, false);
    progressAlert_.reset();
    progressIndicator_.reset();
}

// The finish notification goes out before any screen is made, and also when none follows. The push
// needs a maker, a screen from it and a navigation controller; if one is missing, this screen
// stays.
void MWNewRecordComfirmPlayView::enterOtherListController() {
    core::NotificationCenter::defaultCenter().post(kSaveFinishNotification);
    auto& maker = afterSaveMaker();
    if (!maker) return;
    auto next = maker(convertingRecord_, bgMusicID_);
    if (next) {
        if (auto nav = navigationController()) nav->pushViewController(next, true);
    }
}
