// The bundle's region table: every province-level unit of the country with its cities, under the user
// service's codes, so that the picker offers them and a code from the server names its place.
#include <gtest/gtest.h>

#include <set>

#include "app/account/MWRegion.h"
#include "app/account/MWRegionPickerView.h"

namespace account_test {
namespace {

TEST(RegionTableTest, ThePickerOffersEveryProvinceLevelUnit) {
    auto picker = MWRegionPickerView::create(ui::Rect{0, 0, 320, 200});
    EXPECT_EQ(picker->allCountries(), std::vector<std::string>{"中国"});
    const std::vector<std::string> provinces = {
        "北京市",           "天津市", "河北省",         "山西省",        "内蒙古自治区",
        "辽宁省",           "吉林省", "黑龙江省",       "上海市",        "江苏省",
        "浙江省",           "安徽省", "福建省",         "江西省",        "山东省",
        "河南省",           "湖北省", "湖南省",         "广东省",        "广西壮族自治区",
        "海南省",           "重庆市", "四川省",         "贵州省",        "云南省",
        "西藏自治区",       "陕西省", "甘肃省",         "青海省",        "宁夏回族自治区",
        "新疆维吾尔自治区", "台湾省", "香港特别行政区", "澳门特别行政区"};
    EXPECT_EQ(picker->provincesOf("中国"), provinces);
    // A few provinces' cities in full, one with cities directly under the province.
    EXPECT_EQ(picker->citiesOf("中国", "北京市"), std::vector<std::string>{"北京市"});
    EXPECT_EQ(picker->citiesOf("中国", "海南省"),
              (std::vector<std::string>{"海口市", "三亚市", "三沙市", "儋州市", "五指山市", "琼海市",
                                        "文昌市", "万宁市", "东方市", "定安县", "屯昌县", "澄迈县", "临高县",
                                        "白沙黎族自治县", "昌江黎族自治县", "乐东黎族自治县",
                                        "陵水黎族自治县", "保亭黎族苗族自治县", "琼中黎族苗族自治县"}));
    EXPECT_EQ(picker->citiesOf("中国", "广东省").size(), 21u);
    EXPECT_EQ(picker->citiesOf("中国", "四川省").size(), 21u);
    for (const auto& province : provinces) {
        EXPECT_FALSE(picker->citiesOf("中国", province).empty()) << province;
    }
}

TEST(RegionTableTest, TheSheetsColumnsShowOnlyWholeRows) {
    // The profile form's sheet: 200 points, the columns under the 44-point toolbar.
    auto picker = MWRegionPickerView::create(ui::Rect{0, 0, 320, 200});
    picker->didSelectRow(18, 1); // 广东省, with provinces and cities on both sides
    picker->didSelectRow(2, 2);
    const double height = picker->columns()->frame().size.height;
    EXPECT_EQ(picker->columns()->selectedTitle(1), "广东省");
    for (int component = 1; component < 3; ++component) {
        const auto& rows = picker->columns()->rowButtons(component);
        EXPECT_EQ(rows.size(), 3u) << component;
        for (const auto& row : rows) {
            EXPECT_GE(row->frame().origin.y, 0) << row->currentTitle();
            EXPECT_LE(row->frame().origin.y + row->frame().size.height, height) << row->currentTitle();
        }
    }
}

TEST(RegionTableTest, KnownCodesNameTheirPlaceAndBack) {
    struct Case {
        const char* code;
        const char* province;
        const char* city;
    };
    const Case cases[] = {
        {"110000", "北京市", "北京市"},         {"440300", "广东省", "深圳市"},
        {"510100", "四川省", "成都市"},         {"500000", "重庆市", "重庆市"},
        {"330100", "浙江省", "杭州市"},         {"650100", "新疆维吾尔自治区", "乌鲁木齐市"},
        {"429004", "湖北省", "仙桃市"},         {"810000", "香港特别行政区", "香港特别行政区"},
        {"152900", "内蒙古自治区", "阿拉善盟"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        MWRegion region;
        region.setCode(c.code);
        EXPECT_EQ(region.country(), "中国");
        EXPECT_EQ(region.province(), c.province);
        EXPECT_EQ(region.city(), c.city);
        MWRegion named;
        named.setCountry("中国");
        named.setProvince(c.province);
        named.setCity(c.city);
        named.synchroCode();
        EXPECT_EQ(named.code(), c.code);
    }
    MWRegion unknown;
    unknown.setCode("110101"); // a district, below the table's cities
    EXPECT_EQ(unknown.city(), std::nullopt);
}

TEST(RegionTableTest, CodesAreSixDigitsAndEachNamesOnePlace) {
    std::set<std::string> codes;
    for (const auto& entry : MWRegion::regions()) {
        EXPECT_EQ(entry.code.size(), 6u) << entry.city;
        EXPECT_EQ(entry.code.find_first_not_of("0123456789"), std::string::npos) << entry.city;
        EXPECT_TRUE(codes.insert(entry.code).second) << entry.code;
    }
    EXPECT_GE(codes.size(), 340u) << "every prefecture-level city";
}

} // namespace
} // namespace account_test
