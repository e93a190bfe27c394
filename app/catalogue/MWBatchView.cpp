#include "app/catalogue/MWBatchView.h"

#include "app/foundation/MWImageEffects.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"

namespace {

const ui::Rect kDownloadFrame(1, 1, 118, 32);
const ui::Rect kLoveFrame(120, 1, 119, 32);
const ui::Rect kWideDownloadFrame(1, 1, 238, 32);

} // namespace

std::shared_ptr<MWBatchView> MWBatchView::initWithStyle(int32_t style) {
    auto batch = std::make_shared<MWBatchView>();
    batch->setStyle(style);
    return batch;
}

MWBatchView::MWBatchView() : ui::View(ui::Rect(0, 0, 320, 34)) {
    contentView_ = std::make_shared<ui::View>(ui::Rect(40, 0, 240, 34));
    contentView_->setBackgroundColor(ui::Color(0.902, 0.902, 0.902, 1.0));
    // Rounded corners clip the buttons' square ends.
    contentView_->layer().setCornerRadius(2.0);
    contentView_->layer().setMasksToBounds(true);

    downloadButton_ = buttonWithTitle("全部下载", "all_download_icon");
    downloadButton_->setFrame(kDownloadFrame);
    loveButton_ = buttonWithTitle("收藏列表", "collect_list_icon");
    loveButton_->setFrame(kLoveFrame);
    contentView_->addSubview(downloadButton_);
    contentView_->addSubview(loveButton_);
    addSubview(contentView_);
}

std::shared_ptr<ui::Button> MWBatchView::buttonWithTitle(const std::string& title, const std::string& icon) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setExclusiveTouch(true);
    // The two backgrounds are the same for every button of every batch row: made once.
    static const auto* normal =
        new ui::ImagePtr(MWImageEffects::imageWithColor(ui::Color::whiteColor(), ui::Size{1, 1}));
    static const auto* highlighted =
        new ui::ImagePtr(MWImageEffects::imageWithColor(ui::Color::white(0.8), ui::Size{1, 1}));
    button->setBackgroundImage(*normal);
    button->setBackgroundImage(*highlighted, ui::ControlStateHighlighted);
    button->setTitle(title);
    button->setTitleColor(ui::Color::black());
    button->titleLabel()->setFont(ui::Font::system(16));
    button->setImageNamed(icon);
    button->setImageEdgeInsets(ui::EdgeInsets{0, -4, 0, 0});
    return button;
}

void MWBatchView::setStyle(int32_t style) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (style == kStyleVideo) {
        downloadButton_->setFrame(kWideDownloadFrame);
        loveButton_->setHidden(true);
    } else if (style == kStyleAudio) {
        downloadButton_->setFrame(kDownloadFrame);
        loveButton_->setFrame(kLoveFrame);
        loveButton_->setHidden(false);
    }
}
