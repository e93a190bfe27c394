#include "app/account/MWMyParticipatedCell.h"

#include "app/account/MWOtherPersonalCell.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Clock.h"
#include "platform/ui/Image.h"

namespace {

constexpr double kParticipatedTextLeft = 110;
constexpr double kParticipatedCountersTop = 38;
constexpr double kParticipatedCountersHeight = 14;
const ui::Color kParticipatedCountColor = ui::Color::rgb(140, 140, 140);

double participatedTextWidth(const ui::Label& label) {
    return label.sizeThatFits(ui::Size{1000, kParticipatedCountersHeight}).width;
}

} // namespace

MWMyParticipatedCell::MWMyParticipatedCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<MWMyParticipatedCell> MWMyParticipatedCell::create() {
    auto cell = std::make_shared<MWMyParticipatedCell>();
    cell->build();
    return cell;
}

void MWMyParticipatedCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto& content = *contentView();
    const double width = 320;

    timeLine_ = MWTimeLineColumn::addTo(content, 73);
    if (auto bar = ui::Image::named("gv_rank_under_line.png")) {
        timeLine_.line->setImage(bar->stretchable(1, 5));
    }
    auto separator = std::make_shared<ui::View>(ui::Rect{52, kHeight - 1, width - 52, 1});
    separator->setBackgroundColor(ui::Color::rgb(230, 230, 230));
    content.addSubview(separator);

    reviewLabel_ = std::make_shared<ui::Label>(
        ui::Rect{kParticipatedTextLeft, kParticipatedCountersTop, 100, kParticipatedCountersHeight});
    reviewLabel_->setFont(ui::Font::system(11));
    reviewLabel_->setTextColor(kParticipatedCountColor);
    reviewLabel_->setHidden(true);
    content.addSubview(reviewLabel_);

    title_ = std::make_shared<ui::Label>(
        ui::Rect{kParticipatedTextLeft, 12, width - kMenuTouchSize - kParticipatedTextLeft, 20});
    title_->setFont(ui::Font::boldSystem(16));
    title_->setTextColor(ui::Color::rgb(80, 80, 80));
    content.addSubview(title_);

    cellBottomView_ = std::make_shared<ui::View>(ui::Rect{kParticipatedTextLeft, kParticipatedCountersTop,
                                                          width - kMenuTouchSize - kParticipatedTextLeft,
                                                          kParticipatedCountersHeight});
    const char* icons[] = {"babyshow_praise.png", "babyshow_listen.png", "babyshow_share.png",
                           "babyshow_comment.png"};
    for (size_t i = 0; i < 4; ++i) {
        counterIcons_[i] =
            std::make_shared<ui::ImageView>(ui::Rect{0, 0, kCounterIconSize, kCounterIconSize});
        counterIcons_[i]->setImageNamed(icons[i]);
        cellBottomView_->addSubview(counterIcons_[i]);
        counterLabels_[i] =
            std::make_shared<ui::Label>(ui::Rect{kCounterIconSize, 0, 30, kParticipatedCountersHeight});
        counterLabels_[i]->setFont(ui::Font::system(10));
        counterLabels_[i]->setTextColor(kParticipatedCountColor);
        cellBottomView_->addSubview(counterLabels_[i]);
    }
    content.addSubview(cellBottomView_);

    popMenuBtn_ = ui::Button::create(
        ui::ButtonType::Custom,
        ui::Rect{width - kMenuTouchSize, (kHeight - kMenuTouchSize) / 2, kMenuTouchSize, kMenuTouchSize});
    popMenuBtn_->setImageNamed("get_more.png");
    popMenuBtn_->setImageEdgeInsets(
        ui::EdgeInsets{kMenuImageInset, kMenuImageInset, kMenuImageInset, kMenuImageInset});
    popMenuBtn_->setAccessibilityLabel(kMenuLabel);
    popMenuBtn_->addTarget(std::static_pointer_cast<MWMyParticipatedCell>(shared_from_this()),
                           &MWMyParticipatedCell::popMenuBtnPressed, ui::ControlEventTouchUpInside);
    content.addSubview(popMenuBtn_);

    // Over everything, and never in the way of a touch.
    selectedView_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, kHeight});
    selectedView_->setAlpha(0.2);
    selectedView_->setBackgroundColor(ui::Color::clear());
    selectedView_->setUserInteractionEnabled(false);
    content.addSubview(selectedView_);
}

void MWMyParticipatedCell::initHintView() {
    if (hintView_) return;
    hintView_ = std::make_shared<ui::View>(ui::Rect{kParticipatedTextLeft - 8, 0, 200, kHeight});
    hintView_->setUserInteractionEnabled(false);
    auto icon = std::make_shared<ui::ImageView>(ui::Rect{0, 16, 30, 30});
    icon->setImageNamed("babyshow_record.png");
    hintView_->addSubview(icon);
    auto text = std::make_shared<ui::Label>(ui::Rect{38, 20, 150, 22});
    text->setText(kHint);
    text->setFont(ui::Font::boldSystem(16));
    text->setTextColor(ui::Color::rgb(30, 140, 203));
    hintView_->addSubview(text);
    // Under the overlay, so that the invitation darkens too.
    contentView()->insertSubviewBelow(hintView_, selectedView_);
}

std::string MWMyParticipatedCell::stateText(int32_t verifyType) {
    // Only a rejected (1) or a reviewed-now (2) entry hides its counters; every other state shows them.
    if (verifyType == 1) return "未通过";
    if (verifyType == 2) return "审核中";
    return "";
}

void MWMyParticipatedCell::popMenuBtnPressed(ui::Button&) {
    if (auto delegate = delegate_.lock()) delegate->popMenuBtnPressed(*this);
}

void MWMyParticipatedCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    selectedView_->setBackgroundColor(highlighted ? ui::Color::black() : ui::Color::clear());
}

void MWMyParticipatedCell::packCounters() {
    double x = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            const auto& previous = counterLabels_[i - 1];
            x = previous->frame().origin.x + participatedTextWidth(*previous) + kCounterGap;
        }
        counterIcons_[i]->setFrame(ui::Rect{x, 0, kCounterIconSize, kCounterIconSize});
        counterLabels_[i]->setFrame(ui::Rect{
            x + kCounterIconSize, 0, participatedTextWidth(*counterLabels_[i]), kParticipatedCountersHeight});
    }
}

void MWMyParticipatedCell::update() {
    const core::TimePoint now = core::Clock::current();
    const MWParticipatedData empty;
    const MWParticipatedData& work = participatedData_ ? *participatedData_ : empty;
    title_->setText(participatedData_ ? work.recordName.value_or("") : "");
    const int64_t counts[] = {work.perPraiseCount, work.perPlayCount, work.sharecount,
                              work.audioCommentCount};
    for (size_t i = 0; i < 4; ++i)
        counterLabels_[i]->setText(MWOtherPersonalCell::countText(counts[i]));
    packCounters();

    if (!participatedData_) {
        // The invitation row: under today's header, nothing to count, review or open.
        initHintView();
        hintView_->setHidden(false);
        cellBottomView_->setHidden(true);
        popMenuBtn_->setHidden(true);
        reviewLabel_->setHidden(true);
        timeLine_.showAtTop(now, true);
        return;
    }
    if (hintView_) hintView_->setHidden(true);
    const std::string state = stateText(work.verifyType);
    reviewLabel_->setText(state);
    reviewLabel_->setHidden(state.empty());
    cellBottomView_->setHidden(!state.empty());
    popMenuBtn_->setHidden(false);
    // The first entry compares its day with today (the invitation row above carries today's header).
    timeLine_.showUnder(work.creatTime,
                        preivousPartData_ ? core::TimePoint(preivousPartData_->creatTime) : now);
}
