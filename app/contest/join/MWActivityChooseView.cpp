#include "app/contest/join/MWActivityChooseView.h"

#include <algorithm>

#include "app/contest/join/MWPopActivityListView.h"
#include "app/foundation/MWHelper.h"
#include "app/protocol/transport/MWMatchData.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

// ---- MWActivityChooseRow ----

std::shared_ptr<MWActivityChooseRow> MWActivityChooseRow::create() {
    auto row = std::make_shared<MWActivityChooseRow>();
    row->build();
    return row;
}

MWActivityChooseRow::MWActivityChooseRow()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

std::string MWActivityChooseRow::descriptionText(const MWMatchData& data) {
    return data.desc.value_or("") + " 点击查看详情。";
}

double MWActivityChooseRow::heightFor(const MWMatchData& data) {
    const ui::Size size = ui::Font::system(12).sizeOfText(descriptionText(data), kTextWidth, 0);
    return std::min(size.height, kTextMaxHeight) + 50;
}

void MWActivityChooseRow::build() {
    auto self = std::static_pointer_cast<MWActivityChooseRow>(shared_from_this());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const double width = ui::Screen::main().bounds().width();
    topLine_ = std::make_shared<ui::View>(ui::Rect(15, 0, width - 30, 0.5));
    topLine_->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    contentView()->addSubview(topLine_);

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 10, kTextWidth, 20));
    titleLabel_->setText(kPlaceholderTitle);
    titleLabel_->setFont(ui::Font::boldSystem(15));
    contentView()->addSubview(titleLabel_);

    descLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 35, kTextWidth, 0));
    descLabel_->setFont(ui::Font::system(12));
    descLabel_->setNumberOfLines(0);
    descLabel_->setTextColor(ui::Color::rgb(120, 110, 100));
    contentView()->addSubview(descLabel_);

    joinButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(width - 100, 15, 80, 32));
    joinButton_->setBackgroundImage(ui::Image::named("record_join_match.png"));
    joinButton_->setAccessibilityLabel("参赛"); // the picture's own word, for tools that tap by text
    joinButton_->addTarget(self, &MWActivityChooseRow::joinPressed, ui::ControlEventTouchUpInside);
    contentView()->addSubview(joinButton_);
}

void MWActivityChooseRow::setCelldata(std::shared_ptr<MWMatchData> data, bool firstRow) {
    celldata_ = std::move(data);
    topLine_->setHidden(firstRow);
    if (!celldata_) return;
    titleLabel_->setText(celldata_->title.value_or(""));
    descLabel_->setText(descriptionText(*celldata_));
    auto frame = descLabel_->frame();
    frame.size.height = heightFor(*celldata_) - 50;
    descLabel_->setFrame(frame);
}

void MWActivityChooseRow::joinPressed() {
    if (celldata_ && joinHandler_) joinHandler_(celldata_);
}

// ---- MWActivityChooseView ----

std::shared_ptr<MWActivityChooseView> MWActivityChooseView::create() {
    auto view = std::make_shared<MWActivityChooseView>();
    view->build();
    if (auto window = MWHelper::window()) window->addSubview(view);
    return view;
}

MWActivityChooseView::MWActivityChooseView()
    : ui::View(ui::Screen::main().bounds()),
      list_(MWPopActivityListView::readPopActivityDataFromLocal(core::Clock::current())) {
    for (const auto& match : list_)
        tableHeight_ += MWActivityChooseRow::heightFor(*match);
    viewHeight_ = std::min(tableHeight_ + kChrome, bounds().height() - kTopMargin);
}

void MWActivityChooseView::build() {
    auto self = std::static_pointer_cast<MWActivityChooseView>(shared_from_this());
    const double width = bounds().width();
    const double height = bounds().height();
    setBackgroundColor(ui::Color::clear());

    auto mask = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, width, height));
    mask->setBackgroundColor(ui::Color::black());
    mask->setAlpha(0);
    mask->addTarget(self, &MWActivityChooseView::tapCancel, ui::ControlEventTouchUpInside);
    maskView_ = mask;
    addSubview(maskView_);

    // Below the bottom edge until show().
    activityView_ = std::make_shared<ui::View>(ui::Rect(0, height, width, viewHeight_));
    activityView_->setBackgroundColor(ui::Color::whiteColor());
    addSubview(activityView_);

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 20, width, 20));
    titleLabel_->setText(kTitle);
    titleLabel_->setFont(ui::Font::boldSystem(16));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    activityView_->addSubview(titleLabel_);

    table_ = std::make_shared<ui::TableView>(ui::Rect(0, 50, width, viewHeight_ - kChrome));
    table_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table_->setScrollEnabled(tableHeight_ > viewHeight_ - kChrome);
    table_->setDataSource(self);
    table_->setDelegate(self);
    activityView_->addSubview(table_);

    noteLabel_ = std::make_shared<ui::Label>(ui::Rect(0, viewHeight_ - 25 - 14, width, 14));
    noteLabel_->setText(kNote);
    noteLabel_->setFont(ui::Font::system(11));
    noteLabel_->setTextAlignment(ui::TextAlignment::Center);
    noteLabel_->setTextColor(ui::Color::rgb(150, 150, 150));
    activityView_->addSubview(noteLabel_);
}

void MWActivityChooseView::show() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double height = bounds().height();
    ui::View::animate(kAnimationSeconds, [this, height] {
        maskView_->setAlpha(kMaskAlpha);
        auto frame = activityView_->frame();
        frame.origin.y = height - viewHeight_;
        activityView_->setFrame(frame);
    });
}

void MWActivityChooseView::dismiss() {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::weak_ptr<MWActivityChooseView> weak =
        std::static_pointer_cast<MWActivityChooseView>(shared_from_this());
    const double height = bounds().height();
    ui::View::animate(
        kAnimationSeconds,
        [this, height] {
            maskView_->setAlpha(0);
            auto frame = activityView_->frame();
            frame.origin.y = height;
            activityView_->setFrame(frame);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

void MWActivityChooseView::joinActicityBtnPressedWithData(const std::shared_ptr<MWMatchData>& data) {
    auto d = activityDelegate();
    if (!d) return;
    d->joinMatchClick(data);
    dismiss();
}

void MWActivityChooseView::tapCancel() {
    auto d = activityDelegate();
    if (!d) return;
    d->cancelClick();
    dismiss();
}

int MWActivityChooseView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_.size());
}

std::shared_ptr<ui::TableViewCell>
MWActivityChooseView::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto row = std::dynamic_pointer_cast<MWActivityChooseRow>(
        tableView.dequeueReusableCell(MWActivityChooseRow::kReuseIdentifier));
    if (!row) row = MWActivityChooseRow::create();
    const auto index = static_cast<size_t>(indexPath.row);
    row->setCelldata(index < list_.size() ? list_[index] : nullptr, indexPath.row == 0);
    std::weak_ptr<MWActivityChooseView> weak =
        std::static_pointer_cast<MWActivityChooseView>(shared_from_this());
    row->setJoinHandler([weak](const std::shared_ptr<MWMatchData>& data) {
        if (auto self = weak.lock()) self->joinActicityBtnPressedWithData(data);
    });
    return row;
}

double MWActivityChooseView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto index = static_cast<size_t>(indexPath.row);
    return index < list_.size() ? MWActivityChooseRow::heightFor(*list_[index]) : 0;
}

void MWActivityChooseView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto index = static_cast<size_t>(indexPath.row);
    if (index >= list_.size()) return;
    auto d = activityDelegate();
    if (!d) return;
    d->checkMatchDetail(list_[index]);
    dismiss();
}
