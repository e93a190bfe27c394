// The profile form's region sheet in the desktop window, over the bundle's whole region table: the province
// and city wheels turn under drags to any place of the country, every name on the wheels is drawn whole
// (the long autonomous regions and prefectures included), and the place chosen is saved to the server by
// its code.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWPickerColumnsView.h"
#include "app/account/MWProfileSheet.h"
#include "app/account/MWRegionPickerView.h"
#include "app/account/wired/ProfileFormWindowTestSupport.h"
#include "app/account/wired/SignedInServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "testing/content-server/AccountServant.h"

namespace account_test {
namespace {

using Form = MWLoginUserModifyController;
using content_server::AccountServant;

class RegionPickerWindowTest : public ProfileFormWindowTest {
protected:
    // Turns a column by `rows` (up: later rows come into the band) with drags of at most two rows, each
    // starting at the band.
    void turn(const MWPickerColumnsView& columns, int component, int rows) {
        const ui::Rect r = columns.convertRect(columns.bounds(), nullptr);
        const double width = r.width() / columns.numberOfComponents();
        const ui::Point band{r.x() + width * (component + 0.5), r.midY()};
        while (rows != 0) {
            const int step = std::clamp(rows, -2, 2);
            drag(band, {band.x, band.y - step * MWPickerColumnsView::kRowHeight});
            advance(0.3);
            rows -= step;
        }
    }
    // The picker's texts that are cut or shortened where they are drawn.
    static std::vector<std::string> cutTexts() {
        ui::ScreenAudit audit;
        std::vector<std::string> cut;
        for (const auto& finding :
             audit.findingsUnder({ui::AuditRule::ShortenedText, ui::AuditRule::ClippedText}))
            if (finding.find("MWRegionPickerView") != std::string::npos) cut.push_back(finding);
        return cut;
    }
};

TEST_F(RegionPickerWindowTest, TheWheelsReachAFarPlaceShowItsNamesWholeAndTheProfileSavesItsCode) {
    writeProfile("豆豆", 1300000000, "http://127.0.0.1:1/figure.png");
    auto form = openForm();
    clickRow(*form, 1, 3);
    ASSERT_TRUE(form->currentActionSheet());
    auto picker = std::dynamic_pointer_cast<MWRegionPickerView>(form->currentActionSheet()->content());
    ASSERT_TRUE(picker && picker->columns());
    const auto& columns = *picker->columns();
    EXPECT_EQ(columns.selectedTitle(0), "中国");
    EXPECT_EQ(columns.selectedTitle(1), "北京市");

    // Province 31 of 34, past every name on the way; its first city comes with it.
    turn(columns, 1, 30);
    EXPECT_EQ(columns.selectedTitle(1), "新疆维吾尔自治区");
    EXPECT_EQ(columns.selectedTitle(2), "乌鲁木齐市");
    // The ninth of its 26 cities and prefectures, and back down one.
    turn(columns, 2, 9);
    turn(columns, 2, -1);
    EXPECT_EQ(columns.selectedTitle(2), "克孜勒苏柯尔克孜自治州");
    EXPECT_EQ(cutTexts(), std::vector<std::string>{});
    // Past the last province the wheel stops on it.
    turn(columns, 1, 6);
    EXPECT_EQ(columns.selectedTitle(1), "澳门特别行政区");
    EXPECT_EQ(cutTexts(), std::vector<std::string>{});
    turn(columns, 1, -3);
    EXPECT_EQ(columns.selectedTitle(1), "新疆维吾尔自治区");
    turn(columns, 2, 8);
    EXPECT_EQ(columns.selectedTitle(2), "克孜勒苏柯尔克孜自治州");

    click(centreOf(*picker->doneButton()));
    advance(0.5);
    EXPECT_FALSE(form->currentActionSheet());
    EXPECT_EQ(form->rowContent(1, 3), "新疆维吾尔自治区 克孜勒苏柯尔克孜自治州");
    ASSERT_TRUE(form->userInfo().district);
    EXPECT_EQ(form->userInfo().district->code(), "653000");

    click(centreOf(*form->rightItemButton()));
    ASSERT_TRUE(wait([&] {
        advance(0.05);
        return MWHelper::selectedNavigationController()->topViewController() != form;
    }));
    const auto user = std::stoll(*MWAccountCommonMethod::tencentGarrowUser());
    EXPECT_EQ(AccountServant::shared().profileOf(user).district, 653000);
}

} // namespace
} // namespace account_test
