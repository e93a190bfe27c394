#include "app/recording/page/MWRecordCell.h"

#include "app/foundation/CDRecord.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "platform/core/Clock.h"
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
    dateHeaderView_->setUserInteractionEnabled(false);
    todayLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 15, 50, 20));
    todayLabel_->setText("今天");
    todayLabel_->setTextAlignment(ui::TextAlignment::Center);
    todayLabel_->setTextColor(ui::Color::whiteColor());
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
    verifyLabel_->setTextColor(ui::Color::rgb(39, 160, 225));
    cellContentView_->addSubview(verifyLabel_);
    addSubview(cellContentView_);

    indicator_ =
        std::make_shared<MWProgressIndicator>(ui::Rect(kDateWidth + 8, 32, width - kDateWidth - 70, 16));
    indicator_->setUserInteractionEnabled(false);
    addSubview(indicator_);

    popMenuBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(width - 50, 6, 44, 44));
    popMenuBtn_->setImageNamed("get_more.png");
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
    hintText->setTextColor(ui::Color::rgb(39, 160, 225));
    hintView_->addSubview(hintText);
    addSubview(hintView_);

    lastHorizontalView_ = std::make_shared<ui::View>(ui::Rect(0, kHeight - 1, width, 1));
    lastHorizontalView_->setBackgroundColor(ui::Color::rgb(225, 225, 225));
    addSubview(lastHorizontalView_);
    updateCell();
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
    indicator_->setHidden(!look.indicator);
    timeLength_->setHidden(bool(look.indicator));
    verifyLabel_->setHidden(bool(look.indicator));
    if (look.indicator) {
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
