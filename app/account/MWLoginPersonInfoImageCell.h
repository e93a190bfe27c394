#pragma once
// MWLoginPersonInfoImageCell: the avatar row of the profile form, 57 points high: the title on the left, the
// avatar in a round network picture view (MWRoundNetImageView) and the disclosure arrow
// ("myPage_disclosure.png") on the right.
//
// The avatar shows, in this order: the picture chosen on the form; else the avatar saved on this device
// (Documents/daduZudod/userInfo/user.png); else the picture at the profile's avatar address. The bundle's
// default picture (cached address "bundle://userDefaultPic.png") shows behind it until one is there.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/account/MWRoundNetImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWLoginPersonInfoImageCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "MWLoginPersonInfoImageCell";
    static constexpr const char* kDefaultAvatarURL = "bundle://userDefaultPic.png";
    static constexpr const char* kDisclosureImage = "myPage_disclosure.png";
    static constexpr double kAvatarSide = 44;
    // Shared with the label rows.
    static constexpr double kRowWidth = 320;
    static constexpr double kRowHeight = 57;
    static constexpr double kDisclosureWidth = 15;
    static constexpr double kDisclosureHeight = 20;

    MWLoginPersonInfoImageCell();

    // The title and the avatar: `picked` (the form's chosen picture, or none), then user.png, then
    // `figureURL` (loaded when it is an address; nothing else is asked for).
    void drawCell(const std::string& title, const ui::ImagePtr& picked,
                  const std::optional<std::string>& figureURL);

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<MWRoundNetImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::ImageView>& disclosureView() const { return disclosureView_; }

private:
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<MWRoundNetImageView> avatarView_;
    std::shared_ptr<ui::ImageView> disclosureView_;
};
