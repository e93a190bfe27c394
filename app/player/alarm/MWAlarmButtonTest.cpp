// The older choice classes: the data source's tables and the button group driven by the click notification.
#include "app/player/alarm/MWAlarmButton.h"

#include <gtest/gtest.h>

#include "app/player/alarm/MWAlarmDataSource.h"
#include "app/player/alarm/MWAlarmNotifications.h"

namespace {

// Texts and values are matched by position: "10分钟" stands beside 600, which is 10 * 60 seconds,
// while in counting mode "2个" stands beside a plain 2.
TEST(MWAlarmDataSourceTest, TablesPerMode) {
    EXPECT_EQ(MWAlarmDataSource::textsOnMode(0),
              (std::vector<std::string>{"10分钟", "20分钟", "30分钟", "40分钟", "60分钟"}));
    EXPECT_EQ(MWAlarmDataSource::valuesOnMode(0), (std::vector<uint32_t>{600, 1200, 1800, 2400, 3600}));
    EXPECT_EQ(MWAlarmDataSource::textsOnMode(1),
              (std::vector<std::string>{"2个", "3个", "4个", "5个", "6个"}));
    EXPECT_EQ(MWAlarmDataSource::valuesOnMode(1), (std::vector<uint32_t>{2, 3, 4, 5, 6}));
    // These modes lie on both sides of the valid pair 0 and 1, so each must land in the default
    // branches.
    for (int32_t mode : {-1, 2, 99}) {
        EXPECT_TRUE(MWAlarmDataSource::textsOnMode(mode).empty());
        EXPECT_TRUE(MWAlarmDataSource::valuesOnMode(mode).empty());
        EXPECT_EQ(MWAlarmDataSource::countOnMode(mode), 0u);
    }
    EXPECT_EQ(MWAlarmDataSource::countOnMode(0), 5u);
    EXPECT_EQ(MWAlarmDataSource::countOnMode(1), 5u);
}

// Posts with no sender object, which the buttons accept because they observe with a null object;
// the clicked button travels only in the user object.
void click(const std::shared_ptr<MWAlarmButton>& button) {
    core::NotificationCenter::defaultCenter().post(kMWAlarmButtonDidClickedNotification, {}, nullptr,
                                                   MWAlarmButtonClickInfo{button});
}

TEST(MWAlarmButtonTest, TheClickedButtonTogglesAndTheOthersDeselect) {
    std::vector<std::shared_ptr<MWAlarmButton>> group;
    for (int32_t i = 0; i < 3; ++i) {
        auto b = MWAlarmButton::initWithFrame(ui::Rect(0, i * 35.0, 160, 35));
        // All three share a mode, which leaves the index as the one thing that tells them apart.
        b->setMode(1);
        b->setIndex(i);
        group.push_back(b);
    }
    // Gives one character per button in index order, so a single comparison checks the whole
    // group: "-x-" means that only index 1 is selected.
    auto selected = [&] {
        std::string out;
        for (auto& b : group)
            out += b->isSelected() ? "x" : "-";
        return out;
    };
    EXPECT_EQ(selected(), "---");
    click(group[1]);
    EXPECT_EQ(selected(), "-x-");
    click(group[2]);
    EXPECT_EQ(selected(), "--x");
    click(group[2]); // the selected one again: none
    EXPECT_EQ(selected(), "---");

    auto twin = std::make_shared<MWAlarmButton>(ui::Rect{}); // equal by mode and index, not observing
    twin->setMode(1);
    twin->setIndex(0);
    // The twin is (1, 0) in mode and index, the same as group[0], so that button selects itself
    // although another object was posted.
    click(twin);
    EXPECT_EQ(selected(), "x--");
    twin->setMode(0);
    // Now the twin is (0, 0) and no longer equals group[0] at (1, 0), which drops its selection
    // like the others.
    click(twin); // another mode: nobody's
    EXPECT_EQ(selected(), "---");
    // The payload is present here but its button is null, the case the handler must test before it
    // dereferences.
    click(nullptr);
    EXPECT_EQ(selected(), "---");
}

TEST(MWAlarmButtonTest, TheModeColoursTheLabel) {
    auto b = MWAlarmButton::initWithFrame(ui::Rect(0, 0, 160, 35));
    EXPECT_EQ(b->textLabel()->frame(), ui::Rect(14, 8, 140, 19));
    // The label starts dark although mode_ is already 0; brown appears only through a setMode(0)
    // call.
    EXPECT_EQ(b->textLabel()->textColor(), ui::Color::black());
    b->setMode(0);
    EXPECT_EQ(b->textLabel()->textColor(), ui::Color::rgb(153, 102, 51));
    b->setMode(7); // unchanged
    EXPECT_EQ(b->textLabel()->textColor(), ui::Color::rgb(153, 102, 51));
    EXPECT_EQ(b->mode(), 7);
    b->setMode(1);
    EXPECT_EQ(b->textLabel()->textColor(), ui::Color::black());
}

} // namespace
