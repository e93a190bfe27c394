#pragma once
// MWQuickMarkView: the card with the application's QR code ("scan to share"), over a dimmed screen. It is
// made for one showing (screen-sized) and added to the application window; its close button removes it.
//
// Thread contract: main thread only.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class MWQuickMarkView : public ui::View {
public:
    explicit MWQuickMarkView(ui::Rect frame);

    // Removes the card from its superview (the close button's action).
    void dismissView();

    const ui::ViewPtr& cardView() const { return cardView_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

private:
    ui::ViewPtr cardView_;
    std::shared_ptr<ui::Button> closeButton_;
};
