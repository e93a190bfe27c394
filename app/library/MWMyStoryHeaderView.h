#pragma once
// MWMyStoryHeaderView: the toolbar over a library list: start/pause/delete all on the downloading list
// (layout 0), select-all, add-to and delete in the local lists' edit mode (layouts 2 and 3). The buttons
// report to the delegate; the select-all button flips the select-all state first and tells which way it
// went. Owners call retStatus() when they leave edit mode.
//
//     auto bar = MWMyStoryHeaderView::initWithFrame(ui::Rect(0, 0, 320, 50));
//     bar->setDelegate(screen);
//     bar->showControlButtons(MWMyStoryHeaderView::kLayoutLocalAudioEdit);
//
// Ownership: made by initWithFrame(); the delegate is not retained. Main thread only.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// Every operation is optional (empty here).
class MWMyStoryHeaderViewDelegate {
public:
    virtual ~MWMyStoryHeaderViewDelegate() = default;
    virtual void myStoryHeaderViewAllStart() {}
    virtual void myStoryHeaderViewAllStop() {}
    virtual void myStoryHeaderViewAllDelete() {}
    virtual void myStoryHeaderViewBatchAdd() {}
    virtual void myStoryHeaderViewBatchDelete() {}
    virtual void myStoryHeaderViewAllSelected() {}
    virtual void myStoryHeaderViewCancelAllSelected() {}
    virtual void myStoryHeaderViewCreate() {}
};

class MWMyStoryHeaderView : public ui::View {
public:
    // Layouts of showControlButtons.
    static constexpr int kLayoutDownloading = 0;
    static constexpr int kLayoutLocalAudioEdit = 2;
    static constexpr int kLayoutLocalVideoEdit = 3;

    static constexpr int kDeleteTag = 503;
    static constexpr int kSelectAllTag = 504;
    // The picture-only select-all button's accessible text.
    static constexpr const char* kSelectAllLabel = "全选";
    static constexpr int kBatchAddTag = 506;

    static constexpr const char* kUnselectedImage = "myPage_local_cell_unSelected_btn.png";
    static constexpr const char* kSelectedImage = "myPage_local_cell_selected_btn.png";

    // The toolbar background.
    static std::shared_ptr<MWMyStoryHeaderView> initWithFrame(const ui::Rect& frame);
    explicit MWMyStoryHeaderView(const ui::Rect& frame);

    // Adds the buttons of a layout (0, 2 or 3; others add nothing). All buttons have exclusive touch.
    void showControlButtons(int layout);
    // Select-all off (unselected picture) and editing off.
    void retStatus();

    // Button actions.
    void allStartPressed(ui::Button&);
    void allStopPressed(ui::Button&);
    void allDeletePressed(ui::Button&);
    void batchAddPressed(ui::Button&);
    void batchDeletePressed(ui::Button&);
    void selectAllPressed(ui::Button&);

    std::shared_ptr<MWMyStoryHeaderViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWMyStoryHeaderViewDelegate> d) { delegate_ = std::move(d); }
    bool isAllSelected() const { return allSelected_; }
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    // The select-all button of layouts 2 and 3, else null.
    std::shared_ptr<ui::Button> selectAllButton();

private:
    std::shared_ptr<ui::Button> addTitleButton(const std::string& title, const ui::Rect& frame, int tag);

    std::weak_ptr<MWMyStoryHeaderViewDelegate> delegate_;
    bool allSelected_ = false;
    bool editing_ = false;
};
