#pragma once
// MWSplashView: the full-screen splash. The picture layer (imageView: black, the chosen picture centred,
// alpha 0 at creation) and, at launch only, the cover layer (guoduImageView: the launch picture
// "Default.png" full screen) above it. The picture is the scheduled splash picture when one applies now,
// else the launch picture (bIsDefaultSplash, 4 s). It absorbs touches.
//
// Thread contract: main thread.
#include <cstdint>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

inline constexpr int kMWSplashViewTag = 890824;

class MWSplashView : public ui::View {
public:
    // withCover: the launch form (the engine is not returning from the background).
    explicit MWSplashView(bool withCover);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<ui::ImageView>& guoduImageView() const { return guoduImageView_; }
    bool bIsDefaultSplash() const { return bIsDefaultSplash_; }
    uint32_t showTime() const { return showTime_; }
    uint32_t splashID() const { return splashID_; }

    bool handleTap(const ui::Touch&) override { return true; }
    std::string className() const override { return "MWSplashView"; }

private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::ImageView> pictureView_;
    std::shared_ptr<ui::ImageView> guoduImageView_;
    bool bIsDefaultSplash_ = false;
    uint32_t showTime_ = 4;
    uint32_t splashID_ = 0;
};
