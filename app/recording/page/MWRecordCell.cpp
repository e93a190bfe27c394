#include "app/recording/page/MWRecordCell.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/CDRecord.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Font.h"

MWRecordCell::MWRecordCell(const ui::Rect& frame, std::shared_ptr<CDRecord> record,
                           std::shared_ptr<CDRecord> previous)
    : ui::View(frame), cellData_(std::move(record)), previousCellData_(std::move(previous)) {}

void MWRecordCell::build() {
    const double width = frame().size.width;
    setBackgroundColor(ui::Color::whiteColor());
    tapArea_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, width, kHeight));
    tapArea_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (onTap) onTap();
    });
    addSubview(tapArea_);

    dateHeaderView_ = MWDateHeaderView::create(ui::Rect(0, 3, kDateWidth, 50));
    // The date column takes its taps and answers none: the list has nothing to do for a day. Hidden (a
    // row of the same day as the one above), it leaves the tap to the row.
    dateHeaderView_->setUserInteractionEnabled(true);
    // Inside the today bubble ("baby_show_today.png", its disc centred at x 40), on the bubble's own blue:
    // the white text reads on it and hides the picture's drawn text under it.
    todayLabel_ = std::make_shared<ui::Label>(ui::Rect(19, 15, 42, 20));
    todayLabel_->setText("今天");
    todayLabel_->setTextAlignment(ui::TextAlignment::Center);
    todayLabel_->setTextColor(ui::Color::whiteColor());
    todayLabel_->setBackgroundColor(ui::Color::rgb(26, 111, 168));
    todayLabel_->layer().setCornerRadius(10);
    todayLabel_->setFont(ui::Font::boldSystem(14));
    dateHeaderView_->addSubview(todayLabel_);
    addSubview(dateHeaderView_);

    cellContentView_ = std::make_shared<ui::View>(ui::Rect(kDateWidth, 0, width - kDateWidth, kHeight));
    cellContentView_->setUserInteractionEnabled(false);
    title_ = std::make_shared<ui::Label>(ui::Rect(8, 8, width - kDateWidth - 60, 22));
    title_->setFont(ui::Font::boldSystem(15));
    title_->setTextColor(ui::Color::rgb(60, 60, 60));
    cellContentView_->addSubview(title_);
    timeLength_ = std::make_shared<ui::Label>(ui::Rect(8, 32, 60, 16));
    timeLength_->setFont(ui::Font::system(12));
    timeLength_->setTextColor(ui::Color::rgb(140, 140, 140));
    cellContentView_->addSubview(timeLength_);
    verifyLabel_ = std::make_shared<ui::Label>(ui::Rect(72, 32, 80, 16));
    verifyLabel_->setFont(ui::Font::system(12));
    verifyLabel_->setTextColor(ui::Color::rgb(30, 140, 203));
    cellContentView_->addSubview(verifyLabel_);
    addSubview(cellContentView_);

    indicator_ =
        std::make_shared<MWProgressIndicator>(ui::Rect(kDateWidth + 8, 32, width - kDateWidth - 70, 16));
    indicator_->setUserInteractionEnabled(false);
    addSubview(indicator_);

    popMenuBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(width - 50, 6, 44, 44));
    popMenuBtn_->setImageNamed("get_more.png");
    popMenuBtn_->setAccessibilityLabel(kMenuLabel);
    popMenuBtn_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (onMenu) onMenu();
    });
    addSubview(popMenuBtn_);

    hintView_ = std::make_shared<ui::View>(ui::Rect(kDateWidth, 0, width - kDateWidth, kHeight));
    hintView_->setUserInteractionEnabled(false);
    auto hintImage = std::make_shared<ui::ImageView>(ui::Rect(8, 13, 30, 30));
    hintImage->setImageNamed("babyshow_record.png");
    hintView_->addSubview(hintImage);
    auto hintText = std::make_shared<ui::Label>(ui::Rect(46, 17, width - kDateWidth - 54, 22));
    hintText->setText("点击这里讲个故事");
    hintText->setFont(ui::Font::system(15));
    hintText->setTextColor(ui::Color::rgb(30, 140, 203));
    hintView_->addSubview(hintText);
    addSubview(hintView_);

    lastHorizontalView_ = std::make_shared<ui::View>(ui::Rect(0, kHeight - 1, width, 1));
    lastHorizontalView_->setBackgroundColor(ui::Color::rgb(225, 225, 225));
    addSubview(lastHorizontalView_);
    observeRecord();
    updateCell();
}

void MWRecordCell::setCellData(std::shared_ptr<CDRecord> record, std::shared_ptr<CDRecord> previous) {
    cellData_ = std::move(record);
    previousCellData_ = std::move(previous);
    observeRecord();
    updateCell();
}

MWRecordCell::Observed MWRecordCell::observe(CDRecord& record) {
    Observed now;
    now.convertProgress = record.pcmConvertToMp3Progress();
    now.uploadState = record.uploadState().value_or(CDRecord::kUploadNone);
    now.uploadProgress = record.uploadProgress();
    now.audioHasShared = record.audio_hasShared();
    return now;
}

bool MWRecordCell::isMine(const std::shared_ptr<CDRecord>& record) const {
    return record && cellData_ && record->objectID() == cellData_->objectID();
}

void MWRecordCell::observeRecord() {
    observers_.clear();
    if (!cellData_) return;
    seen_ = observe(*cellData_);
    std::weak_ptr<MWRecordCell> weak = std::static_pointer_cast<MWRecordCell>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    // The recording as the notice's object (the recorder, the contest entry) or as its user object (the
    // upload queue).
    const auto recordOf = [](const core::Notification& n) {
        if (auto record = n.objectAs<CDRecord>()) return record;
        const auto* held = n.userObjectAs<std::shared_ptr<CDRecord>>();
        return held ? *held : std::shared_ptr<CDRecord>();
    };
    observers_.push_back(center.addObserver(kCellUpdateNotification, [weak, recordOf](const auto& n) {
        auto self = weak.lock();
        if (!self || !self->isMine(recordOf(n))) return;
        self->seen_ = observe(*self->cellData_);
        self->updateCell();
    }));
    for (const char* name : {kMWRecordConvertProgressNotification, kMWRecordConvertFailedNotification,
                             kMWRecordUploadActionSuccess, kMWRecordUploadActionFailed}) {
        observers_.push_back(center.addObserver(name, [weak, recordOf](const auto& n) {
            auto self = weak.lock();
            if (self && self->isMine(recordOf(n))) self->observeValueChanges();
        }));
    }
    observers_.push_back(center.addObserver(kUploadProgressFromRequest, [weak](const core::Notification& n) {
        const auto& info = n.userInfo;
        if (!info.is_object() || !info.contains("newProgress") || !info["newProgress"].is_number()) return;
        const float progress = info["newProgress"].get<float>();
        auto apply = [weak, progress] {
            if (auto self = weak.lock()) self->requestProgressChanged(progress);
        };
        if (core::RunLoop::main()->isCurrent()) {
            apply();
        } else {
            core::RunLoop::main()->post(apply);
        }
    }));
}

void MWRecordCell::observeValueChanges() {
    if (!cellData_) return;
    const Observed now = observe(*cellData_);
    const Observed before = seen_;
    seen_ = now;
    if (now.convertProgress != before.convertProgress) convertProgressChanged(now.convertProgress);
    if (now.uploadState != before.uploadState) uploadStateChanged(now.uploadState);
    if (now.uploadProgress != before.uploadProgress) uploadProgressChanged(now.uploadProgress);
    if (now.audioHasShared != before.audioHasShared) updateCell();
    // A conversion that failed leaves its progress where it was reset to: the row says so.
    if (now == before) updateCell();
}

void MWRecordCell::showIndicator(bool shown) {
    indicator_->setHidden(!shown);
    timeLength_->setHidden(shown);
    verifyLabel_->setHidden(shown);
}

void MWRecordCell::convertProgressChanged(float progress) {
    if (!cellData_->isConvertingMp3()) {
        // The conversion ended (its failure resets the progress): the row shows the outcome.
        updateCell();
        return;
    }
    if (progress >= 1.0f) {
        indicator_->progressView()->setProgress(0);
        showIndicator(false);
        return;
    }
    showIndicator(true);
    indicator_->setCovertToMp3progress(progress);
}

void MWRecordCell::uploadStateChanged(int64_t state) {
    switch (state) {
    case CDRecord::kUploadPaused:
        indicator_->label()->setText("点击继续");
        break;
    case CDRecord::kUploadWaiting:
        indicator_->label()->setText("等待中");
        break;
    case CDRecord::kUploadFailed:
        indicator_->label()->setText("上传失败");
        break;
    default:
        break;
    }
    updateCell();
}

void MWRecordCell::uploadProgressChanged(float progress) {
    indicator_->setUploadProgress(progress);
    updateCell();
    if (progress >= 1.0f) indicator_->progressView()->setProgress(0);
}

void MWRecordCell::requestProgressChanged(float progress) {
    if (!cellData_ || !std::isfinite(progress)) return;
    // The notice names no recording: it belongs to the queue's running upload.
    auto manager = MWUploadManager::sharedInstance();
    const auto& actions = manager->uploadActions();
    if (!manager->isUploadQueueGo() || actions.empty()) return;
    const auto& running = actions.front();
    if (running->tag() != manager->currentIndex() || running->data().uploadobjectID != cellData_->objectID())
        return;
    showIndicator(true);
    indicator_->setUploadProgress(std::clamp(progress, 0.0f, 1.0f));
}

void MWRecordCell::updateCell() {
    const bool invitation = !cellData_;
    hintView_->setHidden(!invitation);
    cellContentView_->setHidden(invitation);
    popMenuBtn_->setHidden(invitation);
    if (invitation) {
        indicator_->setHidden(true);
        dateHeaderView_->setShowToday(true);
        todayLabel_->setHidden(false);
        dateHeaderView_->setHidden(false);
        isDateHidden_ = false;
        return;
    }
    const auto look = MWRecordRows::rowLook(*cellData_);
    title_->setText(look.title);
    showIndicator(bool(look.indicator));
    if (look.indicator) {
        indicator_->progressView()->setProgress(look.progress);
        indicator_->label()->setText(*look.indicator);
    } else {
        timeLength_->setText(look.timeLength);
        verifyLabel_->setText(look.status);
    }
    dateHeaderView_->setShowToday(false);
    todayLabel_->setHidden(true);
    const auto created = cellData_->create_ts();
    dateHeaderView_->setCreateDate(created);
    // The first recording is compared with today: the invitation row above already says "今天".
    const std::optional<core::TimePoint> above = previousCellData_
                                                     ? previousCellData_->create_ts()
                                                     : std::optional<core::TimePoint>(core::Clock::current());
    if (created && above) {
        isDateHidden_ = MWDateHeaderView::isTheSameDate(created, above);
        dateHeaderView_->setHidden(isDateHidden_);
    }
}
