#pragma once
// MWRopeView: the rope picture that hangs above the older list screens and stretches while the list is
// pulled down. It shows "ropeView.png" at (0, 10, 320, view height) over a clear background and follows
// every change of its height. Main thread only.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWRopeView : public ui::View {
public:
    static constexpr const char* kRopeImage = "ropeView.png";

    explicit MWRopeView(const ui::Rect& frame = {});

    const std::shared_ptr<ui::ImageView>& ropeView() const { return ropeView_; }
    void layoutSubviews() override;

protected:
    void boundsSizeDidChange(ui::Size oldSize) override;

private:
    // Places the rope picture for the current height.
    void placeRope();

    std::shared_ptr<ui::ImageView> ropeView_;
};
