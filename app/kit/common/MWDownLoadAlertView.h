#pragma once
// MWDownLoadAlertView: the app-wide transient text bar. A screen shows a short message (download added,
// request failed...) in three steps: sharedAlertView(), showDownLoadCompleteAlertWithString() on it, then
// the class method showAlert(). The bar slides down below the status bar in 0.5 s, stays 3 s and slides
// away; a new message while it is visible replaces the text and restarts the 3 s.
//
// Ownership: one shared instance (a core::SharedSlot); destroySharedAlertView() drops it (tests and
// shutdown). Main thread only: the delays are timers and the slides are animations on the main run loop.
#include <memory>
#include <string>

#include "platform/core/Timer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWDownLoadAlertView : public ui::View {
public:
    static constexpr int kBarTag = 100;
    static constexpr int kLabelTag = 200;
    static constexpr double kSlideDuration = 0.5;
    static constexpr double kDisplayDuration = 3.0;

    static std::shared_ptr<MWDownLoadAlertView> sharedAlertView();
    static void destroySharedAlertView();
    // Puts the shared instance in front on the application's key window.
    static void showAlert();

    MWDownLoadAlertView();
    ~MWDownLoadAlertView() override;

    void showDownLoadCompleteAlertWithString(const std::string& text);
    // Replaces the text of the visible bar.
    void modifyModeName(const std::string& text);
    // Schedules disappearAlert after 3 s.
    void displayAlert();
    void disappearAlert();
    void removeAlertView();
    // Cancels the pending disappearAlert.
    void cancel();

    bool tipShow() const { return tipShow_; }
    void setTipShow(bool v) { tipShow_ = v; }
    // The visible bar's text, empty when none.
    std::string currentText() const;

private:
    bool tipShow_ = false;
    bool disappearing_ = false;
    std::shared_ptr<ui::View> bar_;
    core::Timer disappearTimer_;
};
