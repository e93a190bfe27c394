#pragma once
// MWUploadAlertView: the "上传中" panel the recording screens show while a recording uploads: an alert
// with a progress bar (tag 300), a percentage label (tag 301) and the one button "取消".
//
//     uploadAlert_ = MWUploadAlertView::create(view()->bounds());   // the alert shows at once
//     uploadAlert_->setDelegate(me);
//     view()->addSubview(uploadAlert_);
//
// It follows "UploadProgressFromRequest" ({"newProgress": 0..1}) by itself while it is up, on the main
// thread whatever thread posted it. At 1.0 or more it tells the delegate uploadAlertFinish and removes
// itself. "取消" below 1.0 tells the delegate uploadAlertCancelClick (the screens pause the upload), and
// in every case removes the panel. Removing dismisses the alert and takes the view out of its superview.
//
// Thread contract: main thread only (updateProgress may be reached from any thread through the
// notification). The delegate is not retained.
#include <memory>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/View.h"

class MWProgressIndicator;

class MWUploadAlertDelegate {
public:
    virtual ~MWUploadAlertDelegate() = default;
    virtual void uploadAlertCancelClick() {}
    virtual void uploadAlertFinish() {}
};

class MWUploadAlertView : public ui::View {
public:
    static constexpr int kProgressTag = 300;
    static constexpr int kLabelTag = 301;

    // Made and shown: the alert is up when this returns.
    static std::shared_ptr<MWUploadAlertView> create(const ui::Rect& frame);
    explicit MWUploadAlertView(const ui::Rect& frame);
    ~MWUploadAlertView() override;

    void setDelegate(std::weak_ptr<MWUploadAlertDelegate> d) { delegate_ = std::move(d); }
    // The label reads "N%" (the fraction dropped) and the bar shows the progress; 1.0 or more finishes.
    void updateProgress(float progress);
    // A host that knows which recording it uploads drives the panel itself: the panel stops following
    // "UploadProgressFromRequest" (the notice names no recording), 1.0 no longer finishes it (every byte
    // sent is not yet the server's answer) and "取消" pauses at any progress. The host calls finish() on
    // that upload's own success notice and removeAlert() on its failure.
    void followHost();
    // Tells the delegate uploadAlertFinish and removes the panel (nothing when it is no longer up).
    void finish();
    // The button.
    void cancelPressed();
    // Dismisses the alert and leaves the superview; later progress is ignored.
    void removeAlert();

    bool isShowing() const { return showing_; }
    bool followsHost() const { return followsHost_; }
    float progress() const { return progress_; }
    const std::string& progressText() const;
    const std::shared_ptr<ui::AlertView>& alert() const { return alert_; }

private:
    void present();

    std::shared_ptr<ui::AlertView> alert_;
    std::shared_ptr<MWProgressIndicator> indicator_;
    std::shared_ptr<ui::Label> label_;
    std::weak_ptr<MWUploadAlertDelegate> delegate_;
    core::ObserverToken progressToken_;
    float progress_ = 0;
    bool showing_ = false;
    bool followsHost_ = false;
};
