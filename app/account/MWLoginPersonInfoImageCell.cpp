#include "app/account/MWLoginPersonInfoImageCell.h"

#include "app/account/MWGetActionUserInfo.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

MWLoginPersonInfoImageCell::MWLoginPersonInfoImageCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect{15, 0, 150, kRowHeight});
    titleLabel_->setFont(ui::Font::system(16));
    titleLabel_->setTextColor(ui::Color::rgb(51, 51, 51));
    contentView()->addSubview(titleLabel_);

    const double disclosureX = kRowWidth - 15 - kDisclosureWidth;
    disclosureView_ = std::make_shared<ui::ImageView>(
        ui::Rect{disclosureX, (kRowHeight - kDisclosureHeight) / 2, kDisclosureWidth, kDisclosureHeight});
    disclosureView_->setImageNamed(kDisclosureImage);
    contentView()->addSubview(disclosureView_);

    // Made without create(): the constructor shows no profile avatar of its own choosing before drawCell.
    avatarView_ = std::make_shared<MWRoundNetImageView>(
        ui::Rect{disclosureX - 8 - kAvatarSide, (kRowHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide});
    avatarView_->setDefaultImage(MWNetImageView::cachedBundleImage(kDefaultAvatarURL));
    contentView()->addSubview(avatarView_);
}

void MWLoginPersonInfoImageCell::drawCell(const std::string& title, const ui::ImagePtr& picked,
                                          const std::optional<std::string>& figureURL) {
    titleLabel_->setText(title);
    avatarView_->setDefaultImage(MWNetImageView::cachedBundleImage(kDefaultAvatarURL));
    if (picked) {
        avatarView_->stopLoading();
        avatarView_->setImage(picked);
        return;
    }
    const std::string saved = MWGetActionUserInfo::avatarPicturePath();
    if (core::files::exists(saved)) {
        if (auto image = ui::Image::fromFile(saved)) {
            avatarView_->stopLoading();
            avatarView_->setImage(image.value());
            return;
        } else {
            LOG_WARN("account.profile", "saved avatar unreadable: " << image.error().message);
        }
    }
    avatarView_->setUrlPath(figureURL.value_or(""));
}
