#pragma once
// MWMyPageViewController: the root screen of the My tab. Eight fixed rows in six sections (recordings;
// local audio and video; recently played; user lists and favourites; downloading; settings) with their
// counts read live from the local stores and the new-item flags of the badge counters, under the login
// header (MWMyHomePageLoginView). The screen sends no request of its own.
//
// The recordings page and the settings root belong to other subsystems; the shell hands them in through
// recordingsPageMaker() and settingsPageMaker() at start-up (a row without a maker opens nothing).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "app/account/MWMyHomePageLoginView.h"
#include "app/account/MWMyPapeListCell.h"
#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableView.h"

class MWMyPageViewController : public MWBaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public MyHomePageLoginViewDelegate {
public:
    static constexpr int kNewVersionTag = 988;
    static constexpr double kRowHeight = 50;
    static constexpr double kStretchTop = -13;
    static constexpr double kTabBarHeight = 50;

    using PageMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    // The page of the user's recordings (row "本地录音").
    static PageMaker& recordingsPageMaker();
    // The settings root page (row "设置").
    static PageMaker& settingsPageMaker();

    MWMyPageViewController();
    ~MWMyPageViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Reloads the table (all counts and flags), then the header's refreshPhotoIcon().
    void refreshView();

    const std::vector<std::shared_ptr<MWMyListData>>& list() const { return list_; }
    const std::shared_ptr<ui::TableView>& categoryList() const { return categoryList_; }
    const std::shared_ptr<MWMyHomePageLoginView>& headerView() const { return headerView_; }
    const std::shared_ptr<ui::ImageView>& stretchBg() const { return stretchBg_; }
    // The white backdrop over the status bar (20 points high, full width); a top-level view of its own.
    const std::shared_ptr<ui::View>& statusBarBg() const { return statusBarBg_; }

    // The row type (1..8) of an index path; 0 outside the table.
    static int rowType(const ui::IndexPath& indexPath);

    // ---- Header ----
    void headerIconTapped() override;
    void birthdayModifyClick() override;

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override { return 6; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(ui::TableView&, int section) override { return section == 0 ? 13 : 10; }
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    void setupHeader();
    void replaceHeader();
    void layoutStretchBackground(double offsetY);
    void showNewVersionLabel(ui::TableViewCell& cell);
    void push(const std::shared_ptr<ui::ViewController>& controller);
    std::shared_ptr<MWMyPageViewController> self();

    std::vector<std::shared_ptr<MWMyListData>> list_;
    std::shared_ptr<ui::TableView> categoryList_;
    std::shared_ptr<MWMyHomePageLoginView> headerView_;
    std::shared_ptr<ui::ImageView> stretchBg_;
    std::shared_ptr<ui::View> statusBarBg_;
    std::vector<core::ObserverToken> observations_;
};
