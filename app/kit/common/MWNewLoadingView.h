#pragma once
// MWNewLoadingView: the waiting view of a screen whose content comes from the server: a ring rotating
// once a second inside the shared picture, over the text "正在加载中...". It covers the main screen; the
// centred block follows the view's height.
//
// The ring rotates for as long as the view exists, and is restarted whenever the application returns to
// the foreground (layer animations are dropped while in the background).
// Ownership: made with create(); its owner (a screen) adds and removes it. Main thread only.
#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWNewLoadingView : public ui::View {
public:
    static constexpr const char* kLoadingAnimationKey = "loadingAnimation";

    // Builds the view with the main screen's bounds and starts the rotation.
    static std::shared_ptr<MWNewLoadingView> create();
    // The loading spin: one turn a second about the z axis, without end.
    static ui::BasicAnimation spinAnimation();

    void startLoadingAnimation();
    void updateWhenAppWillEnterForeground();
    // Sets the frame and centres the block vertically.
    void setFrame(const ui::Rect& frame);

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::View>& aboveView() const { return aboveView_; }
    const std::shared_ptr<ui::ImageView>& greenView() const { return greenView_; }

    MWNewLoadingView();

protected:
    void boundsSizeDidChange(ui::Size oldSize) override;

private:
    void centreAboveView();

    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::View> aboveView_;
    std::shared_ptr<ui::ImageView> greenView_;
    core::ObserverToken foregroundObserver_;
};
