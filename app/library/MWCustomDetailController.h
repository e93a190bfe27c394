#pragma once
// MWCustomDetailController: the stories of one user list, titled with the list's name (albumName), the
// story added last first. A tap plays the list from the tapped story; each row's menu (menu types 12 to
// 15 by whether the story is on the device and a favourite) downloads, marks or unmarks a favourite, adds
// to another list, opens the album, or removes the story from this list. An empty list shows the
// (untappable) empty view "本列表中还没有故事哦~ ...". Local marks follow new downloads
// ("MWStoryStartDownloadingNotification") and the playing mark follows the player.
//
//     auto detail = std::make_shared<MWCustomDetailController>();
//     detail->setAlbumName(*folder->name());
//     detail->setFolder(folder);
//     navigationController()->pushViewController(detail, true);
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/library/MWMyStoryBaseController.h"
#include "platform/core/NotificationCenter.h"

class MWAStory;
class MWNewStoryMenuView;

class MWCustomDetailController : public MWMyStoryBaseController {
public:
    static constexpr double kRowHeight = 66;
    static constexpr const char* kCellIdentifier = "MWMyPageStoryCell";
    static constexpr const char* kMusicClickedEvent = "MWStat_4_3_CustomListMusicClicked";
    // Statistics record of a story removed from a user list (MWStatHelper::indRecommWithStoryID).
    static constexpr int32_t kStatRemovedFromList = 7;

    MWCustomDetailController();
    ~MWCustomDetailController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The list's name: the title, and the list the removals name.
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string name) { albumName_ = std::move(name); }

    ScreenKind screenKind() const override { return ScreenKind::customDetail; }

    // The list's stories, then the playing mark and a reload.
    void generateDataSource() override;

    // Removes the story from the rows and from the list, with the toast that names the list.
    void popMenuDelete(const Story& story) override;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    // "MWStoryStartDownloadingNotification": the local marks may have changed.
    void handleAddLocalNotification(const core::Notification& notification);

    // ---- Table ----
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::string albumName_;
    core::ObserverToken downloadObserver_;
};
