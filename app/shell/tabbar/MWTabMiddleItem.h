#pragma once
// MWTabMiddleItem: a middle play item: a button showing "t_play_bg" with the play-state picture over it;
// a tap and a drag are reported to the delegate. It redraws its state when the application becomes active
// again (layer animations are dropped in the background).
//
// Ownership: made with create(); the delegate is not retained. Main thread only.
#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

class MWTabMiddleItem;

class MWTabMiddleItemDelegate {
public:
    virtual ~MWTabMiddleItemDelegate() = default;
    virtual void onClickMiddleItem(MWTabMiddleItem&) {}
    virtual void tabMiddleItemOnPanningOffset(MWTabMiddleItem&, ui::Point offset) { (void)offset; }
    virtual void tabMiddleItemOnPanFinishedOffset(MWTabMiddleItem&, ui::Point offset) { (void)offset; }
};

class MWTabMiddleItem : public ui::View {
public:
    static std::shared_ptr<MWTabMiddleItem> create(const ui::Rect& frame);
    explicit MWTabMiddleItem(const ui::Rect& frame);

    int state() const { return state_; }
    // Redraws only on a change.
    void setState(int state);
    void updateState();
    void setDelegate(std::weak_ptr<MWTabMiddleItemDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Button>& button() const { return button_; }

private:
    void onClick();
    void onPan(ui::GestureRecognizer& recognizer);

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Button> button_;
    std::weak_ptr<MWTabMiddleItemDelegate> delegate_;
    int state_ = 0;
    core::ObserverToken activeObserver_;
};
