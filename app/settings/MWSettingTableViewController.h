#pragma once
// MWSettingTableViewController: what the settings root and the settings lists have in common. The page is
// one plain table in the page colour, without separators or scroll indicators, with the settings row
// height and section header; it reloads and titles the bar each time it appears; rows that know of an
// update carry the "new version" flag.
//
//   class MWMySettings : public MWSettingTableViewController {
//       std::string pageTitle() const override { return "..."; }
//       // + numberOfRowsInSection, cellForRowAtIndexPath (calls showUpdateBadge), didSelectRowAtIndexPath
//   };
//
// The screen is its table's data source and delegate (not retained by the table).
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class MWSettingTableViewController : public MWBaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    ~MWSettingTableViewController() override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    // The page colour and the table over the whole page.
    void viewDidLoad() override;
    // The bar's title (pageTitle()) and a reload of the rows.
    void viewWillAppear(bool animated) override;

    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int) override;

protected:
    virtual std::string pageTitle() const = 0;
    // Adds the "new version" flag (tagged `tag`) to the cell's content, or removes it.
    static void showUpdateBadge(ui::TableViewCell& cell, int tag, bool shown);

    std::shared_ptr<ui::TableView> tableView_;
};
