#pragma once
// MWRanksController: the most played stories of one home entry for one of four periods (week first, then
// day, month, all time), numbered from 1, 99 a page. The period is chosen from the drop-down menu of the
// navigation title; a period already fetched shows from the cache with every page fetched before.
//
// Paging: after every answer the period's lastId becomes the id of the last story of the list, and the
// load-more footer asks for the page after it (see MWNewRankAction for a cache dropped meanwhile).
// A tapped row plays the whole list from that story; the rows follow the player's current story (playing
// mark) and the library's downloads (local mark).
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/home/discover/MWNavArrowView.h"
#include "app/home/discover/MWNewRankAction.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/library/MWOneBookStorysCell.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Color.h"

class MWRanksController : public MWBaseActionViewController,
                          public MWOneBookStoryDelete,
                          public MWNewStoryMenuViewSelectDelegate,
                          public OneRankClickDelegate {
public:
    static constexpr double kRowHeight = 70;

    MWRanksController(int64_t homeID, std::optional<ui::Color> color);
    // From links (default bar colour) and from the home screen (the entry's colour).
    static std::shared_ptr<MWRanksController> initWithHomeData(int64_t homeID);
    static std::shared_ptr<MWRanksController> initWithHomeDataColor(int64_t homeID,
                                                                    std::optional<ui::Color> color);

    int64_t homeID() const { return homeID_; }
    const std::vector<std::shared_ptr<MWRankCategory>>& rankCategories() const { return rankCategories_; }
    int selectedRankIndex() const { return selectedRankIndex_; }
    const std::shared_ptr<MWNavArrowView>& titleView() const { return titleView_; }
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }

    void didSelectRankID(int32_t rankID) override;
    void onePress(const std::shared_ptr<MWAStory>& story) override;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    void checkAndUpdateIsPlayingStatus();
    void refresh();
    void updateTitle();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCellAtIndexPath(ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    void didSelectedAtObject(const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;

private:
    std::shared_ptr<MWRankCategory> selectedCategory() const {
        return rankCategories_[static_cast<size_t>(selectedRankIndex_)];
    }

    int64_t homeID_;
    std::optional<ui::Color> bgColor_;
    std::vector<std::shared_ptr<MWRankCategory>> rankCategories_;
    int selectedRankIndex_ = 0;
    std::shared_ptr<MWNavArrowView> titleView_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    core::ObserverToken playingObserver_;
    core::ObserverToken downloadObserver_;
};
