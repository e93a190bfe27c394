/*
 * Builds a date bubble and a "today" picture on the same spot and switches between them. The
 * constructor creates both sets of views once; setCreateDate then changes only the label texts and
 * setShowToday only the visibility, so the two can be called in either order.
 */
#include "app/kit/common/MWDateHeaderView.h"

#include <string>

#include "platform/core/Dates.h"

MWDateHeaderView::MWDateHeaderView(const ui::Rect& frame) : ui::View(frame) {
    initDateHeaderView();
}

void MWDateHeaderView::initDateHeaderView() {
    bubbleView_ = ui::make<ui::ImageView>(ui::Rect(15, 0, 50, 50));
    bubbleView_->setImageNamed("babyshow_date.png");
    bubbleView_->setTag(kBubbleTag);
    bubbleView_->setBackgroundColor(ui::Color::clear());
    todayView_ = ui::make<ui::ImageView>(ui::Rect(15, 0, 50, 50));
    todayView_->setImageNamed("baby_show_today.png");
    todayView_->setBackgroundColor(ui::Color::clear());
    todayView_->setHidden(!showToday_);

    // With bubbleX 15, the day label starts at x 26 and spans y 5 to 28; the year-month label
    // starts there at x 21 and ends at 40, inside the 50-point picture.
    double bubbleX = bubbleView_->frame().x();
    dayLabel_ = ui::make<ui::Label>(ui::Rect(bubbleX + 11, 5, 27, 23));
    dayLabel_->setTextAlignment(ui::TextAlignment::Center);
    dayLabel_->setTextColor(ui::Color::rgb(39, 160, 225));
    dayLabel_->setFont(ui::Font::system(20));
    dayLabel_->setBackgroundColor(ui::Color::clear());
    yearMonthLabel_ = ui::make<ui::Label>(ui::Rect(bubbleX + 6, dayLabel_->frame().maxY(), 40, 12));
    yearMonthLabel_->setTextAlignment(ui::TextAlignment::Center);
    yearMonthLabel_->setTextColor(ui::Color::rgb(110, 110, 110));
    yearMonthLabel_->setFont(ui::Font::system(10));
    yearMonthLabel_->setBackgroundColor(ui::Color::clear());

    // The pictures go in before the labels, so that the text is drawn over them.
    addSubview(bubbleView_);
    addSubview(todayView_);
    addSubview(dayLabel_);
    addSubview(yearMonthLabel_);
}

void MWDateHeaderView::removeSomeView() {
    // Only the view tree lets go of the picture: bubbleView_ still holds it, so setShowToday keeps
    // a valid pointer. A second call finds no tag and does nothing.
    if (auto bubble = viewWithTag(kBubbleTag)) {
        bubble->removeFromSuperview();
    }
}

void MWDateHeaderView::setCreateDate(std::optional<core::TimePoint> date) {
    if (date == createDate_) {
        return;
    }
    createDate_ = date;
    // A missing date is stored, but the labels keep their last text.
    if (!date) {
        return;
    }
    core::DateComponents c = core::dateComponents(*date);
    dayLabel_->setText(std::to_string(c.day));
    // The month is not padded: March 2014 reads "2014-3".
    yearMonthLabel_->setText(std::to_string(c.year) + "-" + std::to_string(c.month));
}

void MWDateHeaderView::setShowToday(bool show) {
    showToday_ = show;
    dayLabel_->setHidden(show);
    yearMonthLabel_->setHidden(show);
    bubbleView_->setHidden(show);
    todayView_->setHidden(!show);
}

bool MWDateHeaderView::isTheSameDate(const std::optional<core::TimePoint>& a,
                                     const std::optional<core::TimePoint>& b) {
    if (!a || !b) {
        return false;
    }
    core::DateComponents x = core::dateComponents(*a);
    core::DateComponents y = core::dateComponents(*b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}
