#pragma once
// MWSceneManagerViewController: the installed scene packages of one kind (animations, backgrounds), newest
// install first, with an edit mode whose bar selects all, clears or deletes the selected packages. A delete
// marks the items not installed in the download manager's lists (so the update screen offers them again)
// and uninstalls the packages on the work queue.
//
// A tab switch clears the selection, so a delete never acts on rows of the tab that is no longer shown.
//
// Ownership: made anew on every open and released when popped; the edit bar's and alert's delegate is the
// screen (not retained). Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/screens/MWSceneTab.h"
#include "app/kit/base/MWBaseTableViewController.h"
#include "app/library/MWMyStoryHeaderView.h"
#include "platform/ui/Alert.h"

struct MWSceneData;

class MWSceneManagerViewController : public MWBaseTableViewController,
                                     public MWSceneTabDelegate,
                                     public MWMyStoryHeaderViewDelegate,
                                     public ui::AlertViewDelegate {
public:
    using SceneItems = std::vector<std::shared_ptr<MWSceneData>>;
    static constexpr int kManagerEmptyViewTag = 987654;
    static constexpr int kSelectButtonTag = 502;
    // The selection button's accessible name: this word and the package's title.
    static constexpr const char* kSelectLabel = "选择";
    static constexpr double kSlideSeconds = 0.3;

    MWSceneManagerViewController();
    ~MWSceneManagerViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // MWSceneTabDelegate
    void firstTab() override;
    void secondTab() override;

    void editorPressed();
    void doAnimation();
    void deleteSelectedItems();
    void addSelectedButtonToCell(ui::TableViewCell& cell);
    void cellSelectedBtnPressed(ui::Button& sender);

    // MWMyStoryHeaderViewDelegate
    void myStoryHeaderViewAllSelected() override;
    void myStoryHeaderViewCancelAllSelected() override;
    void myStoryHeaderViewBatchDelete() override;
    // ui::AlertViewDelegate: "确认" (index 1) deletes and leaves edit mode.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    void showErrorViewLogic();

    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 70; }
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCellAtIndexPath(ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void didSelectedAtObject(const MWCacheValue&) override {}

    const std::shared_ptr<MWSceneTab>& tabView() const { return tabView_; }
    const std::shared_ptr<MWMyStoryHeaderView>& editorView() const { return editorView_; }
    bool isAnimating() const { return isAnimating_; }
    bool isEditing() const { return isEditing_; }
    const SceneItems& selectedItemArray() const { return selectedItemArray_; }
    const SceneItems& internalItems() const { return internalItems_; }

private:
    std::shared_ptr<MWSceneManagerViewController> managerSelf();
    void showLocalItems(uint32_t kind);
    void setShown(const SceneItems& items);
    void clearSelection();
    void setSelectionPicture(ui::Button& button, bool selected) const;

    std::shared_ptr<MWSceneTab> tabView_;
    std::shared_ptr<MWMyStoryHeaderView> editorView_;
    bool isAnimating_ = false;
    bool isEditing_ = false;
    SceneItems selectedItemArray_;
    SceneItems internalItems_;
};
