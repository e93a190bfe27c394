#pragma once
// MWSharePreparingView: the panel shown while a local recording is uploaded before it is shared: a message,
// a progress bar and a cancel button over a dark screen.
//
//   auto panel = MWSharePreparingView::sharedInstance();
//   panel->setDelegate(screen); panel->showView();        // upload starts
//   panel->setUploadProgress(0.4);                         // as it goes
//   panel->hideView();  /  panel->showFail();              // done or cancelled  /  failed
//
// Thread contract: main thread only. Ownership: the delegate is not retained; the singleton lives until
// destroyInstance.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/View.h"

class MWSharePreparingViewDelegate {
public:
    virtual ~MWSharePreparingViewDelegate() = default;
    virtual void cancelDidClick() = 0;
};

class MWSharePreparingView : public ui::View {
public:
    static constexpr const char* kWaitText = "分享需要上传,请耐心等待~";
    static constexpr const char* kFailText = "分享上传遇到错误,请稍后重试~";

    static std::shared_ptr<MWSharePreparingView> sharedInstance();
    static void destroyInstance();

    explicit MWSharePreparingView(ui::Rect frame);

    // Progress 0, the waiting message, and the panel on the key window.
    void showView();
    // A fraction 0 to 1 (clamped).
    void setUploadProgress(double progress);
    // The failure message; the panel stays.
    void showFail();
    void hideView();
    // The cancel button's action: tells the delegate.
    void cancelPressed();

    std::shared_ptr<MWSharePreparingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWSharePreparingViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::Label>& waitLabel() const { return waitLabel_; }
    const std::shared_ptr<ui::ProgressView>& uploadProgress() const { return uploadProgress_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }

private:
    std::shared_ptr<ui::Label> waitLabel_;
    std::shared_ptr<ui::ProgressView> uploadProgress_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::weak_ptr<MWSharePreparingViewDelegate> delegate_;
};
