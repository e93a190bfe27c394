/*
 * Turns the arguments of the open command into a category screen pushed on the given navigation
 * controller. Both numbers are checked before anything is built, so a refused command leaves the
 * controller as it was.
 */
#include "app/driver/CategoryScreens.h"

#include <limits>

#include "app/catalogue/MWStoryBookViewController.h"
#include "app/foundation/MWDataManager.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/protocol/transport/MWListInfo.h"

CommandMode::Reply openCategoryScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                      const std::string& name, const std::string& arg) {
    const auto space = arg.find(' ');
    // With no space, find gives npos and substr takes the whole argument; "2001 1" splits into
    // 2001 and 1.
    const std::string idText = arg.substr(0, space);
    const std::string ageText = space == std::string::npos ? std::string() : arg.substr(space + 1);
    // Capped at the int32_t maximum so that the cast to categoryID below cannot overflow.
    auto id = CommandMode::parseIndex(idText, std::numeric_limits<int32_t>::max());
    if (!id) {
        return {false, "open " + name + ": " + id.error().message};
    }
    uint32_t ageID = MWDataManager::shareInstance()->getCurrentAgeID();
    if (!ageText.empty()) {
        auto age = CommandMode::parseIndex(ageText, std::numeric_limits<uint32_t>::max());
        if (!age) {
            return {false, "open " + name + ": ID [AGE]: " + age.error().message};
        }
        ageID = *age;
    }
    // Used as it is when the age's stored list is absent or lacks this id, so the screen still
    // opens, titled 分类5 for id 5.
    auto category = std::make_shared<MWCategoryData>();
    category->categoryID = static_cast<int32_t>(*id);
    category->title = "分类" + idText;
    if (auto stored = MWTab1AndTab2DBHelper::getCategorysByAgeID(ageID)) {
        for (const auto& entry : stored->result()) {
            auto known = entry.as<MWCategoryData>();
            if (known && known->categoryID == category->categoryID) {
                category = known;
                break;
            }
        }
    }
    auto screen = MWStoryBookViewController::initWithCategoryData(category, ageID);
    nav->pushViewController(screen, false);
    return {};
}
