#pragma once
// NetworkAlertView: a small translucent banner centred on the screen that tells of a network change. It
// lets touches pass through (user interaction off) and can remove itself after a delay.
//
// Thread contract: main thread only, like every view. The scheduled dismissal runs on the run loop of the
// thread that scheduled it (the main one) and is cancelled by dismiss(), cancel() or the view's end.
#include <memory>
#include <string>

#include "platform/core/Timer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class NetworkAlertView : public ui::View {
public:
    // The plain view (initWithFrame:).
    explicit NetworkAlertView(ui::Rect frame);
    // The banner: 200 x 160 centred on the main screen, opacity 0.7, the stretched background
    // "network_view_bg.png" and the text in Arial 18, white, centred (initWithTitle:).
    static std::shared_ptr<NetworkAlertView> create(const std::string& title);

    // Replaces the text; the label keeps its size.
    void setMessage(const std::string& message);
    std::shared_ptr<ui::Label> messagelbl() const { return messagelbl_.lock(); }
    void setMessagelbl(const std::shared_ptr<ui::Label>& label) { messagelbl_ = label; }

    // Schedules dismiss() after that many seconds on the current run loop.
    void autoDismissWithDelay(int seconds);
    // Cancels the scheduled call, then leaves the superview.
    void dismiss();
    // Cancels the scheduled call.
    void cancel();

private:
    // Owned as a subview; the property only points at it.
    std::weak_ptr<ui::Label> messagelbl_;
    core::Timer dismissTimer_;
};
