#include "app/account/MWOtherPersonalHeaderCell.h"

#include <cmath>

namespace {

const ui::Color kTotalsColor = ui::Color::rgb(110, 110, 110);

} // namespace

MWOtherPersonalHeaderCell::MWOtherPersonalHeaderCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<MWOtherPersonalHeaderCell> MWOtherPersonalHeaderCell::create() {
    auto cell = std::make_shared<MWOtherPersonalHeaderCell>();
    cell->build();
    return cell;
}

void MWOtherPersonalHeaderCell::build() {
    setBackgroundColor(ui::Color::whiteColor());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    title_ = std::make_shared<ui::Label>(ui::Rect{25, 0, 80, kHeight});
    title_->setFont(ui::Font::boldSystem(10));
    for (auto* label : {&praise_, &listen_, &share_, &comment_}) {
        *label = std::make_shared<ui::Label>(ui::Rect{0, 0, 60, kHeight});
        (*label)->setFont(ui::Font::system(10));
    }
    for (const auto& label : {title_, praise_, listen_, share_, comment_}) {
        label->setTextColor(kTotalsColor);
        label->setBackgroundColor(ui::Color::clear());
        contentView()->addSubview(label);
    }
    auto line = std::make_shared<ui::View>(ui::Rect{0, kHeight - 0.5, 320, 0.5});
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    contentView()->addSubview(line);
}

std::string MWOtherPersonalHeaderCell::totalText(const std::string& prefix, int32_t value) {
    if (value >= 100000) return prefix + " " + std::to_string(value / 10000) + "W";
    return prefix + " " + std::to_string(value);
}

void MWOtherPersonalHeaderCell::update() {
    const MWHomePageData empty;
    const MWHomePageData& data = cellData_ ? *cellData_ : empty;
    title_->setText(totalText("我的作品", data.total));
    praise_->setText(totalText("赞", data.totalpraise));
    listen_->setText(totalText("收听", data.totalCount));
    share_->setText(totalText("分享", data.totalShare));
    comment_->setText(totalText("评论", data.totalComment));

    // Each label starts 8 points after the end of the previous one's text (measured at 10 points).
    const ui::Font measure = ui::Font::system(10);
    auto textWidth = [&](const std::shared_ptr<ui::Label>& label, const ui::Font& font) {
        ui::Label probe;
        probe.setFont(font);
        probe.setText(label->text());
        return probe.sizeThatFits(ui::Size{1000, kHeight}).width;
    };
    // Frames get a little room beyond the measured text, so rendering at another scale never cuts it.
    constexpr double kSlack = 4;
    double x = title_->frame().origin.x + textWidth(title_, measure);
    for (const auto& label : {praise_, listen_, share_, comment_}) {
        const double width = textWidth(label, measure);
        label->setFrame(ui::Rect{x + 8, 0, std::ceil(width) + kSlack, kHeight});
        x += 8 + width;
    }
    title_->setFrame(
        ui::Rect{25, 0, std::ceil(textWidth(title_, ui::Font::boldSystem(10))) + kSlack, kHeight});
}
