#include "app/catalogue/MWAgeSelectViewController.h"

#include <cstdio>

#include "app/catalogue/MWAgeSelectCell.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/Color.h"
#include "platform/ui/NavigationController.h"

namespace {

std::string ageChoiceLabel(const char* format, uint32_t id) {
    char text[64];
    std::snprintf(text, sizeof text, format, id);
    return text;
}

} // namespace

void MWAgeSelectViewController::cancel() {
    dismissViewController(true);
}

void MWAgeSelectViewController::updataWitharr(const MWAgePlans& plans) {
    const uint32_t current = MWDataManager::shareInstance()->getCurrentAgeID();
    for (const auto& plan : plans) {
        if (plan) plan->isSelected = plan->ageID == current;
    }
}

MWAgePlans MWAgeSelectViewController::plans() const {
    MWAgePlans plans;
    for (const auto& item : itemArray()) {
        if (auto plan = item.as<MWAgeObject>()) plans.push_back(std::move(plan));
    }
    return plans;
}

void MWAgeSelectViewController::viewDidLoad() {
    MWBaseTableViewController::viewDidLoad();
    tableView()->setBackgroundColor(ui::Color::rgb(247, 245, 241));
    // The stored list only: an absent file gives an empty chooser.
    MWAgePlans stored;
    if (auto dic = MWTab2CommonMethods::getAgePlanDic()) stored = dic->items;
    updataWitharr(stored);
    Items items;
    for (auto& plan : stored)
        items.push_back(MWCacheValue(plan));
    setItemArray(std::move(items));
}

void MWAgeSelectViewController::viewWillAppear(bool animated) {
    MWBaseTableViewController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    auto self = std::static_pointer_cast<MWAgeSelectViewController>(shared_from_this());
    setLeftItemButtonWithImgName(kBackImage, ui::Rect(0, 9, 50, 28), self,
                                 &MWAgeSelectViewController::backItemClicked);
    if (leftItemButton()) leftItemButton()->setAccessibilityLabel("返回"); // the arrow alone
}

void MWAgeSelectViewController::backItemClicked() {
    if (auto nav = navigationController()) {
        nav->dismissViewController(true);
    } else {
        cancel();
    }
}

std::shared_ptr<ui::TableViewCell>
MWAgeSelectViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                          const std::string& cellIdentifier) {
    return std::make_shared<MWAgeSelectCell>(ui::TableViewCellStyle::Default, cellIdentifier);
}

void MWAgeSelectViewController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto plan = object.as<MWAgeObject>();
    if (auto row = dynamic_cast<MWAgeSelectCell*>(&cell); row && plan) row->updateCell(*plan);
}

void MWAgeSelectViewController::didSelectedAtObject(const MWCacheValue& object) {
    auto chosen = object.as<MWAgeObject>();
    if (!chosen) return;
    const uint32_t id = chosen->ageID;
    MWStatHelper::reportEvent("MWSubStat_4_3_OneAgeCellClicked", ageChoiceLabel("年龄ID:<%u>", id));
    MWStatHelper::reportEvent("MWSubStat_4_3_OneAgeCellClicked_Vezavi", ageChoiceLabel("%u", id));

    MWDataManager::shareInstance()->setGetCurrentAgeID(id);
    MWUserDefaults::setUserAgeID(id);

    Items copy = itemArray();
    int oldRow = 0, newRow = 0;
    uint32_t oldID = 0;
    for (size_t row = 0; row < copy.size(); ++row) {
        auto plan = copy[row].as<MWAgeObject>();
        if (!plan) continue;
        if (plan->isSelected) {
            oldRow = static_cast<int>(row);
            oldID = plan->ageID;
        }
        plan->isSelected = false;
        if (plan->ageID == id) {
            plan->isSelected = true;
            newRow = static_cast<int>(row);
        }
    }
    setItemArray(std::move(copy));
    if (id != oldID) {
        tableView()->reloadRowsAtIndexPaths({ui::IndexPath{0, oldRow}, ui::IndexPath{0, newRow}},
                                            ui::TableViewRowAnimation::None);
    }
    cancel();
}
