#include "app/library/MWStoryCell.h"

#include "app/library/MWDownLoadManager.h"

MWStoryCell::MWStoryCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWBaseCell(style, std::move(reuseIdentifier)) {
    storyImg_ = std::make_shared<MWNetImageView>(ui::Rect(10, 6, 45, 45));
    storyImg_->setTag(kPictureTag);
    contentView()->addSubview(storyImg_);

    downloadBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 6, 45, 45));
    downloadBtn_->setImageNamed(kMenuButtonImage);
    downloadBtn_->setAccessibilityLabel("更多"); // the row's menu: its picture alone shows it
    // The button is this cell's own subview and goes with it, so the handler may reach the cell directly.
    downloadBtn_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { downloadPress(); });
    contentView()->addSubview(downloadBtn_);

    localFlag_ = ui::make<ui::ImageView>(ui::Rect(0, 0, 23, 23));
    localFlag_->setImageNamed(kLocalFlagImage);
}

void MWStoryCell::updateLocalFlag() {
    if (notNeedToShowLocalFlag_) {
        return;
    }
    const bool local = storyData_ && MWDownLoadManager::sharedInstance()->isInMyStoryList(storyData_);
    if (local) {
        if (localFlag_->superview() != contentView()) {
            contentView()->addSubview(localFlag_);
        }
    } else {
        localFlag_->removeFromSuperview();
    }
}

void MWStoryCell::downloadPress() {
    if (auto d = storyDelegate()) {
        d->storyCell(std::static_pointer_cast<MWStoryCell>(shared_from_this()), storyImg_->image());
    }
}
