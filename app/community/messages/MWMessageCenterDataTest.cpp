// One message on its own: its keyed archive and the layout of its body text.
#include <gtest/gtest.h>

#include <cmath>

#include "app/community/messages/MWMessageCenterData.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Font.h"

namespace {

// Encodes, archives, unarchives and encodes again. Comparing the two dictionaries covers the ten
// fields at once, including the icon that must stay absent. The last part decodes into an object
// already in use, to show that old values do not survive.
TEST(MWMessageCenterDataTest, TheArchiveKeepsEveryFieldUnderTheTenKeys) {
    MWMessageCenterData source;
    source.msgid = -5;
    source.type = "2"; // kept as the reply carried it
    source.title = "小明";
    source.text = "你好";
    source.icon = std::nullopt; // a missing string stays missing
    // Above 2147483647, so the value would be lost if any step of the round trip read the time as
    // a signed 32-bit number.
    source.msgctime = 4000000000u;
    source.storyid = 7;
    source.replyid = 80001;
    source.newreplyid = 1;
    source.senduser = 2147483647;

    const core::Json coder = source.encodeWithCoder();
    EXPECT_EQ(coder, (core::Json{{"id", -5},
                                 {"type", "2"},
                                 {"title", "小明"},
                                 {"text", "你好"},
                                 {"ctime", 4000000000u},
                                 {"story_id", 7},
                                 {"ex", 80001},
                                 {"ex1", 1},
                                 {"send_user", 2147483647}}));

    auto bytes = source.archivedData();
    ASSERT_TRUE(bytes.ok());
    auto back = MWMessageCenterData::unarchive(bytes.value());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encodeWithCoder(), coder);
    EXPECT_EQ(back->typeValue(), MWMessageCenterData::kTypeSystem);
    EXPECT_EQ(back->msgctime, 4000000000u);
    EXPECT_FALSE(back->icon);

    // Decoding replaces what the object held; what the archive lacks reads as 0 or nothing.
    back->initWithCoder(core::Json{{"id", 3}, {"title", 9}});
    // The title 9 is a number, so the string read gives nothing and the key is left out. Type is
    // absent for lack of a value, while the missing numbers come back as 0.
    EXPECT_EQ(
        back->encodeWithCoder(),
        (core::Json{{"id", 3}, {"ctime", 0}, {"story_id", 0}, {"ex", 0}, {"ex1", 0}, {"send_user", 0}}));
}

TEST(MWMessageCenterDataTest, UnarchiveRefusesWhatIsNoMessageArchive) {
    EXPECT_FALSE(MWMessageCenterData::unarchive(""));
    EXPECT_FALSE(MWMessageCenterData::unarchive("bplist00 garbage"));
    // A well-formed dictionary with another class name: it parses and is an object, so only the
    // marker comparison can turn it down.
    auto other = core::PropertyList::toBinary(core::Json{{"$class", "MWCommentData"}, {"id", 1}});
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(MWMessageCenterData::unarchive(other.value()));
    // A valid property list with an array as its root, which reaches the object test in unarchive.
    auto list = core::PropertyList::toBinary(core::Json::array({1, 2}));
    ASSERT_TRUE(list.ok());
    EXPECT_FALSE(MWMessageCenterData::unarchive(list.value()));
}

TEST(MWMessageCenterDataTest, TheBodyIsLaidOutInTheFontOf14Within260By480) {
    const double line = ui::Font::system(14).lineHeight();
    ASSERT_GT(line, 0);
    std::string many;
    // 400 repeats of seven characters make 2800, far more than 480 points of height can show at
    // this width, so the cap is sure to apply.
    for (int i = 0; i < 400; ++i)
        many += "很长的一条消息";

    MWMessageCenterData m;
    m.text = "谢谢";
    EXPECT_EQ(m.numLineOfText(), 1);
    const ui::Size one = m.textRect();
    EXPECT_GT(one.width, 0);
    EXPECT_LE(one.width, 260);

    m.text = many;
    const int lines = m.numLineOfText();
    EXPECT_LE(m.textRect().width, 260);
    EXPECT_LE(m.textRect().height, 480) << "the box is 480 points high";
    // Together with the upper bound this accepts a height of exactly 480 as well as one that ends
    // on the last whole line below it.
    EXPECT_GT(m.textRect().height, 480 - line);
    EXPECT_EQ(lines, static_cast<int>(std::floor(m.textRect().height / line)));

    // No text: 0 lines, and the size of the last measured text stays.
    const ui::Size measured = m.textRect();
    // Both a missing and an empty string must return before the stored size is written.
    for (std::optional<std::string> none : {std::optional<std::string>(), std::optional<std::string>("")}) {
        m.text = none;
        EXPECT_EQ(m.numLineOfText(), 0);
        EXPECT_EQ(m.textRect().width, measured.width);
        EXPECT_EQ(m.textRect().height, measured.height);
    }
}

} // namespace
