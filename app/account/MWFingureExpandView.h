#pragma once
// MWFingureExpandView: a user's avatar enlarged over the whole screen. The opening animation grows the
// picture from the centre to a square as wide as the screen in 0.3 s; only once it has ended does a tap
// (anywhere) close the view. A picture that is not square is stretched to the square.
//
//   auto expand = MWFingureExpandView::initWithImage(avatarView);
//   window->addSubview(expand);
//   expand->showFromCenterToFullScreen();
//
// Thread contract: main thread only.
#include <memory>

#include "platform/ui/ImageView.h"

class MWFingureExpandView : public ui::View {
public:
    static constexpr double kOpeningSeconds = 0.3;
    // The accessible name of the open picture (it is a picture only): a tap on it closes the view.
    static constexpr const char* kCloseLabel = "关闭大图";

    // A black view the size of the screen holding a copy of the picture view's picture.
    static std::shared_ptr<MWFingureExpandView> initWithImage(const std::shared_ptr<ui::ImageView>& source);
    MWFingureExpandView();

    void showFromCenterToFullScreen();
    // Closes the view (a tap anywhere on it, once it is open).
    using ui::View::handleTap;
    void handleTap();

    const std::shared_ptr<ui::ImageView>& fingureView() const { return fingureView_; }
    bool acceptsTaps() const { return tapReady_; }

private:
    std::shared_ptr<ui::ImageView> fingureView_;
    bool tapReady_ = false;
};
