// The region picker's columns, its selection and what Done hands the delegate, over a small table.
#include <gtest/gtest.h>

#include "app/account/MWRegionPickerView.h"

namespace account_test {
namespace {

class RegionPickerTest : public ::testing::Test, public MWRegionPickerViewDelegate {
protected:
    void SetUp() override {
        MWRegion::setRegionsForTesting(std::vector<MWRegionInfo>{
            {"中国", "广东", "广州", "440100"},
            {"中国", "广东", "深圳", "440300"},
            {"中国", "北京", "北京", "110000"},
            {"某国", "广东", "港口", "990001"}, // a province named like one of another country
            {"某国", "北岸", "北城", "990002"},
        });
        picker_ = MWRegionPickerView::create(ui::Rect{0, 0, 320, 200});
        self_ = std::shared_ptr<MWRegionPickerViewDelegate>(this, [](auto*) {});
        picker_->setDelegate(self_);
    }
    void TearDown() override { MWRegion::setRegionsForTesting(std::nullopt); }
    void saveContent(const MWRegion& region) override { saved_.push_back(region); }
    void cancelledSelectRegion() override { ++cancels_; }

    std::shared_ptr<MWRegionPickerViewDelegate> self_; // the picker holds its delegate weakly
    std::shared_ptr<MWRegionPickerView> picker_;
    std::vector<MWRegion> saved_;
    int cancels_ = 0;
};

TEST_F(RegionPickerTest, CitiesAreKeyedByCountryAndProvince) {
    EXPECT_EQ(picker_->allCountries(), (std::vector<std::string>{"中国", "某国"}));
    EXPECT_EQ(picker_->provincesOf("中国"), (std::vector<std::string>{"广东", "北京"}));
    EXPECT_EQ(picker_->citiesOf("中国", "广东"), (std::vector<std::string>{"广州", "深圳"}));
    EXPECT_EQ(picker_->citiesOf("某国", "广东"), (std::vector<std::string>{"港口"}));
    picker_->didSelectRow(1, 0);
    EXPECT_EQ(picker_->numberOfRowsInComponent(2), 1);
    EXPECT_EQ(picker_->titleForRow(0, 2), "港口");
    EXPECT_EQ(picker_->titleForRow(5, 2), "");
}

TEST_F(RegionPickerTest, SelectionMovesToARegionAndDoneSavesItWithItsCode) {
    struct Case {
        const char* what;
        std::optional<std::string> country, province, city;
        std::string savedCode;
    };
    const std::vector<Case> cases = {
        {"a city under its province", "中国", "广东", "深圳", "440300"},
        {"a city directly under the state", "中国", "北京", "北京", "110000"},
        {"the same province name in another country", "某国", "广东", "港口", "990001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MWRegion region;
        region.setCountry(c.country);
        region.setProvince(c.province);
        region.setCity(c.city);
        picker_->setSelectedRegion(region);
        saved_.clear();
        picker_->btnSaveClick();
        ASSERT_EQ(saved_.size(), 1u);
        EXPECT_EQ(saved_[0].city(), c.city);
        EXPECT_EQ(saved_[0].code(), c.savedCode);
    }
}

TEST_F(RegionPickerTest, ANewCountryStartsAtItsFirstProvinceAndCityAndCancelTellsTheDelegate) {
    picker_->didSelectRow(1, 1);
    picker_->didSelectRow(1, 2);
    picker_->didSelectRow(1, 0);
    picker_->btnSaveClick();
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_EQ(saved_[0].province(), "广东");
    EXPECT_EQ(saved_[0].city(), "港口");
    EXPECT_EQ(saved_[0].code(), "990001");
    picker_->didSelectRow(7, 2); // beyond the city list: Done does nothing
    picker_->btnSaveClick();
    EXPECT_EQ(saved_.size(), 1u);
    picker_->btnCancelClick();
    EXPECT_EQ(cancels_, 1);
}

} // namespace
} // namespace account_test
