#pragma once
// MWStoryHistoryController: "最近播放", the stories recently listened to (localType 0) and, on the second
// tab of its audio/video switch, the videos recently watched (localType 1), each newest first and at
// most 20. A row plays its story; its menu offers the base screen's story actions (delete removes only
// the history entry). The list follows "updateListObjectsNotification" (posted after every history
// addition), reloads on "MWStoryStartDownloadingNotification", and is re-read each time it comes on
// screen, on the tab last chosen.
//
//     auto history = std::make_shared<MWStoryHistoryController>();   // starts on the listening history
//     navigationController->pushViewController(history, true);
//
// Thread contract: main thread only.
#include <memory>

#include "app/library/MWMyStoryBaseController.h"
#include "platform/core/NotificationCenter.h"

class MWStoryHistoryController : public MWMyStoryBaseController {
public:
    static constexpr const char* kTitle = "最近播放";
    static constexpr const char* kCellIdentifier = "MWMyPageStoryCell";
    static constexpr const char* kStatRecentPlayClicked = "MWStat_4_5_RecentPlayClicked";

    MWStoryHistoryController();
    ~MWStoryHistoryController() override;

    ScreenKind screenKind() const override { return ScreenKind::history; }

    void viewDidLoad() override;
    // Title, the switch, the list of the chosen tab, the empty state, the table below the switch.
    void viewWillAppear(bool animated) override;
    // Takes the switch away.
    void viewWillDisappear(bool animated) override;

    // The table below the 48-point switch.
    void setTableViewFrame();
    // items = the video history (localType 1) or the listening history; the playing mark; reload.
    void generateDataSource() override;
    // The switch: only a change of tab re-reads the list.
    void audioTabClick() override;
    void videoTabClick() override;
    // "updateListObjectsNotification": re-read, empty state, reload.
    void updateList();

    // Table (as many rows as items).
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kListRowHeight; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& indexPath) override;
    // Plays the row's story through the video-aware entry (story type 1); the listening history also
    // reports "MWStat_4_5_RecentPlayClicked".
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // The story menu: 5 delete, 6 and 11 favourite toggle, 7 download, 8 add to a list, 9 album.
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;

private:
    core::ObserverToken updateListToken_;
};
