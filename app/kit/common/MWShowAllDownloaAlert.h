#pragma once
// MWShowAllDownloaAlert: the shared modal progress alert ("正在下载" with a bar, a percentage and a
// cancel button), shown while all stories of an album are queued and while a recording is converted and
// saved. The owner feeds progress values; progress 1.0 dismisses the alert; the cancel button tells the
// delegate.
//
// Ownership: one shared instance (a core::SharedSlot), dropped by destroySharedInstance(); each
// showAlert() builds a new alert. The delegate is not retained. Main thread only.
#include <memory>

#include "platform/ui/Alert.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"

class allDownloadDelegate {
public:
    virtual ~allDownloadDelegate() = default;
    virtual void cancelAllDownloadRequest() {}
};

class MWShowAllDownloaAlert : public std::enable_shared_from_this<MWShowAllDownloaAlert> {
public:
    static std::shared_ptr<MWShowAllDownloaAlert> sharedInstance();
    static void destroySharedInstance();

    MWShowAllDownloaAlert() = default;
    ~MWShowAllDownloaAlert();

    // Builds and shows a new alert at 0 per cent (a previous one still on screen is dismissed first).
    void showAlert();
    // x in 0..1: the bar shows x, the label the truncated percentage; exactly 1 dismisses the alert.
    void setDownloadProgress(float progress);
    // Takes the alert off the screen without telling the delegate.
    void removeAlertView();

    const std::shared_ptr<ui::AlertView>& progressAlert_7_0() const { return progressAlert_7_0_; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Label>& percentLabel() const { return percentLabel_; }
    std::shared_ptr<allDownloadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<allDownloadDelegate> d) { delegate_ = std::move(d); }

private:
    std::shared_ptr<ui::AlertView> progressAlert_7_0_;
    std::shared_ptr<ui::ProgressView> progressView_;
    std::shared_ptr<ui::Label> percentLabel_;
    std::weak_ptr<allDownloadDelegate> delegate_;
};
