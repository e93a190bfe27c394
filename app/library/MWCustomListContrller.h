#pragma once
// MWCustomListContrller: the screen of the user's own story lists, titled "自定义列表". Section 0 has one
// row per list (MWCustomCell), newest list first; section 1 has one row that creates a list
// (MWAddNewCustomListCell). Every row is 66 points high.
//
// - A list row opens the list (MWCustomDetailController). Its menu button opens a sheet (menu type 16:
//   "重命名", "删除") titled with the list's name; rename runs the base screen's rename dialog, delete
//   deletes the list at once, without a confirmation.
// - The create row runs the base screen's create dialog (name checks and the 100 lists limit are the
//   library model's).
// - Deleting a list covers the screen with a progress view until the library has dropped it; only one
//   delete runs at a time, a further request meanwhile is ignored.
//
// The list choosers (MWCustomListChooseController) derive from this screen and change only the row tap.
// Main thread only; list deletes run on the serial work queue with their completion on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWSingleOperationQueue.h"
#include "app/library/MWCustomCell.h"
#include "app/library/MWMyStoryBaseController.h"

class CDFolder;
class MWNewStoryMenuView;

class MWCustomListContrller : public MWMyStoryBaseController, public MWCustomCellDelegate {
public:
    using Folder = std::shared_ptr<CDFolder>;

    static constexpr const char* kTitle = "自定义列表";
    static constexpr double kRowHeight = 66;
    static constexpr int kListMenuType = 16;
    static constexpr int32_t kFunctionRename = 12;
    static constexpr int32_t kFunctionDelete = 5;
    static constexpr int kProgressViewTag = 4101;
    static constexpr const char* kCreateClickedEvent = "MWStat_4_3_CustomListCreateClicked";

    MWCustomListContrller();
    ~MWCustomListContrller() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() override { return ui::OrientationMaskPortrait; }

    ScreenKind screenKind() const override { return ScreenKind::customLists; }

    // The lists, newest first (MWLocalStoryHandler::readUserDefinedFolders).
    void generateDataSource() override;
    // Lists have no playing mark.
    void checkAndUpdateIsPlayingStatus() override {}

    // The lists shown, in row order.
    std::vector<Folder> lists() const;
    // The list of a row of section 0, or null.
    Folder listAtRow(int row) const;

    // ---- The list menu ----
    void customListPopMenClick(MWCustomCell& cell) override;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    const std::shared_ptr<MWNewStoryMenuView>& storyMenuView() const { return storyMenuView_; }

    // ---- Deleting a list ----
    // Ignored while a delete is pending. Otherwise covers the screen, hands the list to the library model
    // and queues the pending delete, whose completion calls updateUI.
    void deleteOneCustomList(const Folder& folder);
    // Hands the list to MWMyStoriesManager::deleteCustomFolder (which queues the store change).
    void deleteCustomFolder(const Folder& folder);
    // The list, gone from the store, leaves the rows; a list the store still holds (its delete failed)
    // stays.
    void updateUI(const Folder& folder);
    bool isDeletePending() const { return deleteOperation_ != nullptr; }
    // The view covering the screen while a delete is pending, else null.
    const std::shared_ptr<ui::View>& progressView() const { return progressView_; }

    // Pushes the list's stories screen.
    void enterCustomDetailController(const Folder& folder);

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    double heightForFooterInSection(ui::TableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // The create row's tap: the create dialog.
    void createRowTapped();

private:
    void showProgressView();
    void hideProgressView();

    std::shared_ptr<MWNewStoryMenuView> storyMenuView_;
    MWSingleOperationQueue::OperationPtr deleteOperation_;
    std::shared_ptr<ui::View> progressView_;
};
