#pragma once
// MWNewRecordLocalPlayView: the page that plays the user's own recordings. The player registry
// (MWPlayerManager) makes one and reuses it; each opening sets a play list and an index.
//
//     auto page = MWPlayerManager::sharedInstance()->newRecordPlayer();
//     page->setPlayList(records); page->setRecordIndex(i);
//     navigationController->pushViewController(page, true);
//
// It plays the recording at the index (its MP3, else its uploaded address), shows its name as the title,
// hides the button and time bars 3.0 s after a recording starts (a tap on the photo toggles them), and
// offers "上传", "参赛" and "分享" at the bottom. The join button is hidden while no contest is open;
// a recording the server holds has its upload and join buttons disabled ("已上传", and "已参赛" when it
// entered a contest). Upload, join and share hand the recording to the hooks set at start-up by their
// subsystems (setActionHandler); without a hook the button does nothing. A recording whose MP3 is still
// being made is not handed on (the buttons wait for the conversion's end).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/recording/screens/MWRecordPlayPageController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Button.h"

class MWNewRecordLocalPlayView : public MWRecordPlayPageController {
public:
    static constexpr double kHideBarsSeconds = 3.0;
    enum Action { ActionUpload = 0, ActionJoin = 1, ActionShare = 2 };
    using ActionHandler =
        std::function<void(Action, const std::shared_ptr<CDRecord>&, MWNewRecordLocalPlayView&)>;
    // Whether a contest is open now (the contest cache's list); unset: none.
    using OpenContestTest = std::function<bool()>;
    static void setActionHandler(ActionHandler handler);
    static void setOpenContestTest(OpenContestTest test);

    MWNewRecordLocalPlayView();
    ~MWNewRecordLocalPlayView() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The recording at recordIndex, or null outside the list.
    std::shared_ptr<CDRecord> currentRecord() const;
    void playRecord() override;
    void hideFunBar(bool hide);
    void recordImageViewPress() override;
    void addPhotosPress() override;
    void setActivityState();
    void uploadRecord();
    void joinOneActivity();
    void shareOne();

    bool barsHidden() const;
    const std::shared_ptr<ui::Button>& uploadButton() const { return uploadButton_; }
    const std::shared_ptr<ui::Button>& joinButton() const { return joinButton_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }

private:
    void initBottomView();
    void hand(Action action);

    std::shared_ptr<ui::Button> uploadButton_;
    std::shared_ptr<ui::Button> joinButton_;
    std::shared_ptr<ui::Button> shareButton_;
    core::Timer hideTimer_;
    core::ObserverToken cellUpdateToken_;
};
