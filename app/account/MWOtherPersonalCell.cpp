#include "app/account/MWOtherPersonalCell.h"

#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Clock.h"

namespace {

constexpr double kIconSize = 14;
constexpr double kCountsTop = 40;
const ui::Color kCountColor = ui::Color::rgb(140, 140, 140);

double boldTextWidth(const std::string& text) {
    ui::Label probe;
    probe.setFont(ui::Font::boldSystem(10));
    probe.setText(text);
    return probe.sizeThatFits(ui::Size{1000, 20}).width;
}

} // namespace

MWOtherPersonalCell::MWOtherPersonalCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<MWOtherPersonalCell> MWOtherPersonalCell::create() {
    auto cell = std::make_shared<MWOtherPersonalCell>();
    cell->build();
    return cell;
}

void MWOtherPersonalCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    timeLine_ = MWTimeLineColumn::addTo(*contentView(), kHeight);

    title_ = std::make_shared<ui::Label>(ui::Rect{110, 16, 160, 18});
    title_->setFont(ui::Font::boldSystem(17));
    title_->setTextColor(ui::Color::rgb(80, 80, 80));
    contentView()->addSubview(title_);

    const char* icons[] = {"babyshow_praise.png", "babyshow_listen.png", "babyshow_share.png",
                           "babyshow_comment.png"};
    std::shared_ptr<ui::ImageView>* iconSlots[] = {&praiseIcon_, &listenIcon_, &shareIcon_, &commentIcon_};
    std::shared_ptr<ui::Label>* labelSlots[] = {&pariseLabel_, &listenLabel_, &shareLabel_, &commentLabel_};
    for (int i = 0; i < 4; ++i) {
        *iconSlots[i] = std::make_shared<ui::ImageView>(ui::Rect{110, kCountsTop - 2, kIconSize, kIconSize});
        (*iconSlots[i])->setImageNamed(icons[i]);
        contentView()->addSubview(*iconSlots[i]);
        *labelSlots[i] = std::make_shared<ui::Label>(ui::Rect{110 + kIconSize, kCountsTop, 35, 10});
        (*labelSlots[i])->setFont(ui::Font::system(10));
        (*labelSlots[i])->setTextColor(kCountColor);
        contentView()->addSubview(*labelSlots[i]);
    }

    auto separator = std::make_shared<ui::View>(ui::Rect{52, kHeight - 1, 320 - 52, 1});
    separator->setBackgroundColor(ui::Color::rgb(230, 230, 230));
    contentView()->addSubview(separator);
    overlay_ = std::make_shared<ui::View>(ui::Rect{0, 0, 320, kHeight});
    overlay_->setAlpha(0.2);
    overlay_->setBackgroundColor(ui::Color::clear());
    overlay_->setUserInteractionEnabled(false);
    contentView()->addSubview(overlay_);
}

std::string MWOtherPersonalCell::countText(int64_t value) {
    return value < 100000 ? std::to_string(value) : "99999+";
}

void MWOtherPersonalCell::update() {
    const MWGVMetaData empty;
    const MWGVMetaData& work = participatedData_ ? *participatedData_ : empty;
    title_->setText(work.recordName.value_or(""));
    pariseLabel_->setText(countText(work.perPraiseCount));
    listenLabel_->setText(countText(work.perPlayCount));
    shareLabel_->setText(countText(work.sharecount));
    commentLabel_->setText(countText(work.commentNum));

    // The praise pair has its fixed place; each later icon starts 3 points after the previous count's text.
    const std::shared_ptr<ui::ImageView> icons[] = {praiseIcon_, listenIcon_, shareIcon_, commentIcon_};
    const std::shared_ptr<ui::Label> labels[] = {pariseLabel_, listenLabel_, shareLabel_, commentLabel_};
    double x = 110;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) x = labels[i - 1]->frame().origin.x + boldTextWidth(labels[i - 1]->text()) + 3;
        icons[i]->setFrame(ui::Rect{x, kCountsTop - 2, kIconSize, kIconSize});
        labels[i]->setFrame(ui::Rect{x + kIconSize, kCountsTop, 35, 10});
    }

    const core::TimePoint created = work.creatTime;
    if (preivousPartData_) {
        timeLine_.showUnder(created, core::TimePoint(preivousPartData_->creatTime));
    } else {
        timeLine_.showAtTop(created, MWDateHeaderView::isTheSameDate(created, core::Clock::current()));
    }
}

void MWOtherPersonalCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    overlay_->setBackgroundColor(highlighted ? ui::Color::black() : ui::Color::clear());
}
