#pragma once
// MWSearchResultContrller: the stories found for the search screen's keyword, 70-point story rows with the
// age range and album line, 99 a page; a tapped story plays alone; its menu offers download, favourite,
// add to a list and the story's album. A search without match shows "抱歉\n没有相关的故事\n\n" over the
// list; a failed one the base screen's error view.
//
// Paging: the first request of a keyword asks from the top; the load-more footer asks for the page after
// the last story received, and that page is appended to the rows.
//
// Threads: main thread only. Owned by the search screen, which keeps it between searches.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseActionViewController.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/library/MWOneBookStorysCell.h"
#include "app/protocol/transport/MWListInfo.h"

class MWSearchResultContrller : public MWVideoContainBaseActionController,
                                public MWOneBookStoryDelete,
                                public MWNewStoryMenuViewSelectDelegate {
public:
    static constexpr const char* kEmptyText = "抱歉\n没有相关的故事\n\n";
    static constexpr double kRowHeight = 70;

    explicit MWSearchResultContrller(std::string keyWord);
    static std::shared_ptr<MWSearchResultContrller> initWithKeyWord(std::string keyWord);

    const std::string& keyWord() const { return keyWord_; }
    void setKeyWord(std::string keyWord) { keyWord_ = std::move(keyWord); }
    // With stories on the list: scrolls to the top and asks again from the top (the base retry). With none
    // it does nothing: the list asks when it is shown.
    void retryAction() override;
    // Stops the running request and the pending table reload.
    void cancel();
    void showEmptyView(bool show);
    const std::shared_ptr<MWEmptyView>& emptyView() const { return emptyView_; }
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<MWBaseAction> baseAction() override;
    void reloadTableViewDataSource() override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    using MWBaseActionViewController::onAction;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    void didSelectedAtObject(const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void actionDidFail(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    void onePress(const std::shared_ptr<MWAStory>& story) override;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;

private:
    std::string keyWord_;
    std::shared_ptr<MWEmptyView> emptyView_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    std::shared_ptr<MWListInfo> results_; // every page of the current keyword
    bool nextPage_ = false;               // the action being built asks for the page after the last story
};
