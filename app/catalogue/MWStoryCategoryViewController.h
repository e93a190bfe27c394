#pragma once
// MWStoryCategoryViewController: the root screen of the category tab. It shows the categories of the
// current age plan as a grid of coloured tiles, three to a row, titled with the plan's name, with an age
// button ("年龄") that opens the age chooser. A tile opens that category's screen.
//
// Data: the age plan's stored list (MWTab1AndTab2DBHelper) is shown at once on every appearance; the
// server is asked again in the background when the stored list is older than "next_clear_catch" seconds,
// and with the waiting view when the grid is empty. A failed request shows the error view (retry) only
// over an empty grid: a grid with tiles stays on screen.
//
// While "videoEnable" is off the grid is the video-free copy of this run's latest answer for the age shown
// (the stored list is not filtered): before the first answer it is empty, so the screen asks with the
// waiting view.
//
// Advertising banner: none is shown. At each appearance, when the shell allows a banner on this tab and
// advertising tracking is on, the advertising identifier is kept (adUUid) and a banner is tried, which does
// nothing: bannerView() is always empty. The advertising SDK's callbacks are answered all the same.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/MWStoryCategoryCell.h"
#include "app/kit/base/MWBaseActionViewController.h"

class MWStoryCategoryViewController : public MWVideoContainBaseActionController,
                                      public MWOneItemClickDelegate {
public:
    static constexpr double kRowHeight = 100;

    MWStoryCategoryViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The age button: presents the age chooser; the next appearance shows the chosen age.
    void selectAge();

    // The category action for selectAgeID (last id 0), created when there is none.
    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void actionDidFail(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    // The error view, only while the grid shows no tile.
    void showError(const core::Error& error) override;

    // ---- Grid ----
    // The tiles shown: every received category, or with video off the video-free copy of the answer.
    const Items& itemArray() const override;
    // An answer's list (the base hands it over): also makes the video-free copy for the age shown.
    void setItemArray(SharedItems items) override;
    // The categories of row r: indexes 3r, 3r+1, 3r+2 that exist.
    std::vector<std::shared_ptr<MWCategoryData>> categoriesAtRow(int row) const;
    // The palette colour of the tile at (row, column): palette[(3 row + column) mod 13].
    static ui::Color tileColor(int row, int column);
    int numberOfRowsInSection(ui::TableView&, int section) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCellAtIndexPath(ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    MWCacheValue objectAtIndexPath(const ui::IndexPath& indexPath) override;
    // Taps arrive through the tiles.
    void didSelectedAtObject(const MWCacheValue&) override {}

    // A tile was tapped: clears its "new" mark, pushes the category's screen and reports the tap.
    void didSelectOneItem(const std::shared_ptr<MWCategoryData>& category) override;

    uint32_t selectAgeID() const { return selectAgeID_; }

    // ---- Advertising banner (shows nothing) ----
    // Always empty.
    ui::ViewPtr bannerView() const { return nullptr; }
    bool isBannerReady() const { return isBannerReady_; }
    const std::string& adUUid() const { return adUUid_; }
    // The banner, with its close button ("GDT_bannerClose.png" at (5, 12), 26 by 26), becomes the table
    // header in a 0.3 s animation, then the table reloads; nothing without a banner. Nothing calls it.
    void showBannerView();
    // The table header goes in a 0.3 s animation, then the table reloads and the banner is destroyed.
    // Nothing calls it.
    void hideBannerView();
    // The SDK's callbacks: received marks the banner ready and asks showOrHideBannerView; a failure
    // destroys it.
    void bannerViewDidReceived();
    void bannerViewFailToReceived(const core::Error& error);
    // These do nothing.
    void GDTClickButton() {}
    void registerBannerNotifications() {}
    void showOrHideBannerView() {}
    void appDidBecomeActive() {}
    void tryToShowGDTBannerView() {}
    void destroyGDTBannerView() {}

private:
    uint32_t selectAgeID_ = 0;
    bool isBannerReady_ = false;
    std::string adUUid_;
    Items itemExceptVideo_;
    // The age whose answer the copy holds (none before the first answer).
    std::optional<uint32_t> itemExceptVideoAgeID_;
};
