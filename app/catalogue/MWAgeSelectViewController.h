#pragma once
// MWAgeSelectViewController: the age chooser ("年龄选择"). It lists the stored age plans (the plan file
// only; it sends no request) with the current plan highlighted; a tap makes that plan the current age of
// the whole app (MWDataManager and the setting "userSelectAgeID", so the birthday no longer decides) and
// closes the chooser. Nothing is posted: the category tab reads the current age when it reappears.
//
//   auto chooser = std::make_shared<MWAgeSelectViewController>();
//   tab->presentViewController(MWShareNavigationController::create(chooser), true);
//
// Rows are std::shared_ptr<MWAgeObject> items (copies of the stored plans, in file order).
// Thread contract: main thread.
#include <memory>
#include <string>

#include "app/catalogue/MWAgeObject.h"
#include "app/kit/base/MWBaseTableViewController.h"

class MWAgeSelectViewController : public MWBaseTableViewController {
public:
    static constexpr const char* kTitle = "年龄选择";
    static constexpr const char* kBackImage = "nav_back_downward.png";
    static constexpr double kRowHeight = 60;

    MWAgeSelectViewController() = default;

    // Closes the modal presentation, animated.
    void cancel();
    // Marks the plans whose id is the current age plan.
    static void updataWitharr(const MWAgePlans& plans);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void backItemClicked();

    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void didSelectedAtObject(const MWCacheValue& object) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;

    // The plans of the rows, in order.
    MWAgePlans plans() const;
};
