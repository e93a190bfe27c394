#pragma once
// FullScreenViewController: the controller the video player presents over the whole application while a
// video is full screen, with a black view that resizes its subviews with itself. Landscape only unless
// allowPortraitFullscreen is set.
//
// Thread contract: main thread only.
#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class FullScreenView : public ui::View {
public:
    explicit FullScreenView(const ui::Rect& frame = {});
};

class FullScreenViewController : public ui::ViewController {
public:
    FullScreenViewController() = default;

    void loadView() override;
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    bool allowPortraitFullscreen() const { return allowPortraitFullscreen_; }
    void setAllowPortraitFullscreen(bool v) { allowPortraitFullscreen_ = v; }
    // The controller's view (loading it on first use).
    std::shared_ptr<FullScreenView> fullScreenView();
    // Which way the interface is turned (landscape with the home button on the right by default).
    ui::InterfaceOrientation interfaceOrientation() const { return interfaceOrientation_; }
    void setInterfaceOrientation(ui::InterfaceOrientation o) { interfaceOrientation_ = o; }

private:
    bool allowPortraitFullscreen_ = false;
    std::shared_ptr<FullScreenView> fullScreenView_;
    ui::InterfaceOrientation interfaceOrientation_ = ui::OrientationLandscapeRight;
};
