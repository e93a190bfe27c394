#pragma once
// MWMyFavoriteController: "我喜欢", the favourite stories of `folder` (the favourites folder), newest first,
// at most 100. A row plays its story; its menu offers delete (out of the favourites), download, add to a
// list and the album. The list follows "refreshFavoriteNotification" (posted after every favourite
// addition or removal), reloads on "MWStoryStartDownloadingNotification", and is re-read each time it
// comes on screen.
//
//     auto favorites = MWMyFavoriteController::create();   // folder = the favourites folder
//     navigationController->pushViewController(favorites, true);
//
// Thread contract: main thread only.
#include <memory>

#include "app/library/MWMyStoryBaseController.h"
#include "platform/core/NotificationCenter.h"

class MWMyFavoriteController : public MWMyStoryBaseController {
public:
    static constexpr const char* kTitle = "我喜欢";
    static constexpr const char* kCellIdentifier = "MWOneBookStorysCell";
    static constexpr const char* kStatPlayClicked = "MWStat_4_3_MyFavoritePlayClicked";

    MWMyFavoriteController();
    ~MWMyFavoriteController() override;
    // A screen whose folder is the favourites folder (what the My tab opens).
    static std::shared_ptr<MWMyFavoriteController> create();

    ScreenKind screenKind() const override { return ScreenKind::favorites; }

    void viewDidLoad() override;
    // Title, the stories of folder, the empty state, reload.
    void viewWillAppear(bool animated) override;
    // "refreshFavoriteNotification": re-read, empty state, reload.
    void refreshView();

    // Table (as many rows as items).
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kListRowHeight; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& indexPath) override;
    // Plays the favourites from the row and reports "MWStat_4_3_MyFavoritePlayClicked".
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // The story menu: 5 delete, 7 download, 8 add to a list, 9 album.
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;

private:
    core::ObserverToken refreshToken_;
};
