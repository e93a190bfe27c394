#pragma once
// MWRecordShareFlow: sharing one of the user's own recordings from a screen (the local record page, the
// recordings page). A recording that the share endpoint has not seen yet is uploaded first (the waiting
// panel shows the progress and offers cancel); its two share addresses are kept on the recording, so the
// next share opens the target panel at once.
//
//     flow_ = std::make_shared<MWRecordShareFlow>(page);   // one per screen, made once
//     flow_->shareRecord(record);                          // "分享"
//
// The flow becomes the share-upload manager's, the waiting panel's and the target panel's delegate while
// it runs. The addresses are stored in memory at once and saved on the serial work queue (the recording
// fetched there by object id); the target panel opens when that save has run. A failed upload shows the
// panel's failure text; cancel hides the panel and cancels the upload. Panel tags 889..896 go to
// MWRecordSharer (WeChat and QQ after their client checks, the Weibo sharers from this screen, a text
// message composed here, the application's QR card).
//
// A recording whose MP3 is not complete is not shared (shareRecord answers false).
//
// Thread contract: main thread only. The screen is not retained.
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class CDRecord;

class MWRecordShareFlow {
public:
    explicit MWRecordShareFlow(std::weak_ptr<ui::ViewController> screen);
    ~MWRecordShareFlow();
    MWRecordShareFlow(const MWRecordShareFlow&) = delete;
    MWRecordShareFlow& operator=(const MWRecordShareFlow&) = delete;

    // Starts sharing `record`: the target panel, or the share upload first. False (nothing shown) for a
    // missing recording or one whose MP3 is not complete.
    bool shareRecord(const std::shared_ptr<CDRecord>& record);
    // The recording being shared.
    std::shared_ptr<CDRecord> record() const;
    // A target of the panel (what the panel's buttons call through the delegate).
    void shareItemClick(int tag);
    // A statistics event sent each time the share upload has finished (empty, the default: none).
    void setShareUploadFinishedEvent(std::string event);

    class Impl;

private:
    std::shared_ptr<Impl> impl_; // the delegate of the panels, the upload and the composer
};
