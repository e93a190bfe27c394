#pragma once
// The avatar view: a network picture view with a rounded border that shows the signed-in user's avatar.
//
// - refresh() (also run by create()): the default picture is the bundle's "bundle://myHomePageHeadIcon.png"
//   (through the shared cache); the avatar saved on this device, Documents/daduZudod/userInfo/user.png, is
//   shown when it exists; otherwise the profile's avatar address (MWAccountCommonMethod::userBabyPic) is
//   loaded. The constructor does the same except the load, which needs the view's shared pointer: make
//   the view with create(), or call refresh() after std::make_shared.
// - The default picture (or none) shows without a border. Any other picture gets a solid border of
//   changeBorderWidth (4.0 when 0) in changeBorderColor (RGB 6, 59, 104 when none) with corner radius 6.
// - A downloaded picture is shown at once; when its address is the profile's avatar address it is also
//   saved as user.png, so that the next avatar view shows it without the network.
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/MWBorderedImageView.h"
#include "app/protocol/MWNetImageView.h"

class MWRoundNetImageView : public MWBorderedImageView<MWNetImageView> {
public:
    explicit MWRoundNetImageView(ui::Rect frame = {});
    static std::shared_ptr<MWRoundNetImageView> create(ui::Rect frame);

    static constexpr const char* kDefaultAvatarURL = "bundle://myHomePageHeadIcon.png";
    // Documents/daduZudod/userInfo/user.png.
    static std::string savedAvatarPath();

    const std::optional<ui::Color>& changeBorderColor() const { return changeBorderColor_; }
    void setChangeBorderColor(std::optional<ui::Color> c) { changeBorderColor_ = std::move(c); }
    double changeBorderWidth() const { return changeBorderWidth_; }
    void setChangeBorderWidth(double w) { changeBorderWidth_ = w; }

    void refresh();
    void setImage(ui::ImagePtr image) override;
    void requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>& request) override;

protected:
    // Stops the spinner only (the border stays).
    void imageViewDidLoadImage(const ui::ImagePtr& image) override;

private:
    // The default picture and the saved avatar; true when the saved avatar is shown.
    bool showLocalPictures();

    std::optional<ui::Color> changeBorderColor_;
    double changeBorderWidth_ = 0;
};
