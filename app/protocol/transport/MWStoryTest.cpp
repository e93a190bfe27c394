// The legacy story record: its dictionary form, its derived addresses, and the conversion of the older
// JSON catalogue's story replies into it.
#include <gtest/gtest.h>

#include <functional>

#include "app/foundation/MWResourcePathCode.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWStory.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Gives each test its own home folder and a manual clock, so that files written by one test do not
// reach another.
class MWStoryTest : public ::testing::Test {
protected:
    testing_support::TempDir homeDir;
    // Must be declared after homeDir, whose path it uses. Members are destroyed in reverse order,
    // so the home setting ends before the folder object does.
    core::AppHomeScope appHome{homeDir.str()};
    core::ManualClockScope clock{1.5e9};
};

// Feeds the reader values of mixed types, then writes the record and reads it again to show that
// the second form equals the first.
TEST_F(MWStoryTest, DictionaryFormRoundTripsAndOlderRecordsReadAsEnciphered) {
    // The types are mixed on purpose: "lrcver" is a number in a text, "bpic" contains a number,
    // "picversion" has a fraction and "playCounts" has trailing letters. "encryType" and
    // "playViewImageHasExisted" are left out to exercise the defaults.
    core::Json stored = {{"id", "42"},
                         {"name", "小熊"},
                         {"spic", "s"},
                         {"anc", "王老师"},
                         {"albumnm", "睡前"},
                         {"bpic", {"b1", 7, "b2"}},
                         {"domain", "res.cdn"},
                         {"lstory", "l"},
                         {"hstory", "h"},
                         {"slen", "300"},
                         {"lrc", "r"},
                         {"lrcver", "3"},
                         {"orderby", 4},
                         {"picversion", 5.9},
                         {"albumid", 4294967297LL},
                         {"downloadStamp", 6},
                         {"playCounts", "12abc"},
                         {"isStoryInfoUpdated", true},
                         {"iconHasExisted", "YES"}};
    auto story = MWStory::initWithDictionary(stored);
    EXPECT_EQ(story->storyId(), "42");
    EXPECT_EQ(story->title(), "小熊");
    EXPECT_EQ(story->bpic(), (std::vector<std::string>{"b1", "b2"})) << "only texts are picture paths";
    EXPECT_EQ(story->lrcVer(), 3);
    EXPECT_EQ(story->picversion(), 5);
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1.
    EXPECT_EQ(story->albumid(), 1) << "a wider number keeps its low 32 bits";
    EXPECT_EQ(story->playCounts(), 12);
    EXPECT_EQ(story->encryType(), 1) << "records without a cipher kind were enciphered";
    EXPECT_TRUE(story->isUpdated());
    EXPECT_TRUE(story->iconHasExisted());
    EXPECT_FALSE(story->playViewImageHasExisted());

    core::Json written = story->toDictionary();
    EXPECT_EQ(written["productVersion"], MWUtilityClass::getBundleVersion());
    EXPECT_EQ(written["encryType"], 1);
    auto back = MWStory::initWithDictionary(written);
    // Compares whole dictionaries because operator== looks at the id alone and would miss a lost
    // field. "productVersion" agrees since both sides take it from the running application.
    EXPECT_EQ(back->toDictionary(), written);
    EXPECT_TRUE(*back == *story);

    // A stored plain kind stays plain; a record with another id is another record.
    auto plain = MWStory::initWithDictionary({{"id", 43}, {"encryType", 0}});
    EXPECT_EQ(plain->encryType(), 0);
    // The id was stored as the number 43 and comes back as text.
    EXPECT_EQ(plain->storyId(), "43");
    EXPECT_FALSE(*plain == *story);
    // An array is not an object, so the constructor returns early and no id is set.
    EXPECT_FALSE(MWStory::initWithDictionary(core::Json::array())->storyId());
}

// Sets the source fields directly and checks the full text of each address.
TEST_F(MWStoryTest, DerivedAddressesComeFromDomainPathAndId) {
    // Stored paths are in scrambled form, and the expected addresses below show the plain
    // "story/2014" again.
    const std::string path = MWResourcePathScramble("story/2014");
    auto story = std::make_shared<MWStory>();
    story->setStoryId("9");
    story->setDomain("res.cdn");
    story->setLstory(path);
    // Already a complete address, so neither the domain nor the id "9" may appear in the result.
    story->setHstory("http://cdn.example/h9.mp3");
    story->setSpic(path);
    // Both pictures get the file name "9.png"; only the path tells their addresses apart.
    story->setBpic(std::vector<std::string>{path, MWResourcePathScramble("big")});
    story->setLrcAddress(path);
    story->setLrcVer(3);
    EXPECT_EQ(story->lowAudioDownLoadUrl(), "http://res.cdn/story/2014/9.mp3");
    EXPECT_EQ(story->highAudioDownLoadUrl(), "http://cdn.example/h9.mp3") << "a network address is kept";
    EXPECT_EQ(story->iconURL(), "http://res.cdn/story/2014/9.png");
    EXPECT_EQ(story->picDownLoadURLs(),
              (std::vector<std::string>{"http://res.cdn/story/2014/9.png", "http://res.cdn/big/9.png"}));
    EXPECT_EQ(story->lrcShowAddress(), "http://res.cdn/story/2014/9_V3.lrc");

    // Kept once computed.
    story->setSpic(MWResourcePathScramble("other"));
    // The first read above filled the kept address. Had spic been changed before that read, the
    // path here would be "other".
    EXPECT_EQ(story->iconURL(), "http://res.cdn/story/2014/9.png");

    // Id and domain are present, so each missing answer below comes from the source field and not
    // from the id check in addressFrom().
    auto bare = std::make_shared<MWStory>();
    bare->setStoryId("9");
    bare->setDomain("res.cdn");
    bare->setSpic("");
    // The second path is usable, but the empty first one stops the method before its loop.
    bare->setBpic(std::vector<std::string>{"", path});
    bare->setLrcAddress("");
    EXPECT_FALSE(bare->iconURL());
    EXPECT_FALSE(bare->picDownLoadURLs()) << "the first picture path decides";
    EXPECT_FALSE(bare->lrcShowAddress());
    EXPECT_FALSE(bare->lowAudioDownLoadUrl());
}

// Runs a table of cases, each pairing one change to a record with one address method and whether
// it should answer.
TEST_F(MWStoryTest, EachDerivedAddressIsNothingWithoutItsSource) {
    // Every address rule with its source missing, empty or (for the audio) already a network address.
    const std::string path = MWResourcePathScramble("story/2014");
    struct Case {
        const char* what;
        std::function<void(MWStory&)> set;
        // Takes a non-const record because the address methods store their result in it.
        std::function<bool(MWStory&)> answered;
        bool expected;
    };
    // These lambdas reduce each method to whether it answered, so that one table can cover text
    // and list results alike.
    const auto low = [](MWStory& s) { return s.lowAudioDownLoadUrl().has_value(); };
    const auto high = [](MWStory& s) { return s.highAudioDownLoadUrl().has_value(); };
    const auto icon = [](MWStory& s) { return s.iconURL().has_value(); };
    const auto pics = [](MWStory& s) { return s.picDownLoadURLs().has_value(); };
    const auto lrc = [](MWStory& s) { return s.lrcShowAddress().has_value(); };
    const Case cases[] = {
        {"no lstory", [](MWStory&) {}, low, false},
        {"lstory", [&](MWStory& s) { s.setLstory(path); }, low, true},
        {"no hstory", [](MWStory&) {}, high, false},
        {"hstory", [&](MWStory& s) { s.setHstory(path); }, high, true},
        {"no spic", [](MWStory&) {}, icon, false},
        {"empty spic", [](MWStory& s) { s.setSpic(""); }, icon, false},
        {"no bpic", [](MWStory&) {}, pics, false},
        {"empty bpic", [](MWStory& s) { s.setBpic(std::vector<std::string>{}); }, pics, false},
        {"bpic", [&](MWStory& s) { s.setBpic(std::vector<std::string>{path}); }, pics, true},
        {"no lrc", [](MWStory&) {}, lrc, false},
        {"empty lrc", [](MWStory& s) { s.setLrcAddress(""); }, lrc, false},
        {"lrc", [&](MWStory& s) { s.setLrcAddress(path); }, lrc, true},
    };
    for (const auto& c : cases) {
        // A fresh record for each case matters: an address kept from an earlier case would
        // otherwise answer for a later one whose source is missing.
        MWStory story;
        story.setStoryId("9");
        story.setDomain("res.cdn");
        // Runs after id and domain are set and before the address is read, since a later change
        // would not alter a kept address.
        c.set(story);
        EXPECT_EQ(c.answered(story), c.expected) << c.what;
    }
    // A network address in lstory is the low address itself, and a built address carries the id.
    MWStory story;
    story.setStoryId("9");
    story.setDomain("res.cdn");
    story.setLstory("https://cdn.example/l9.mp3");
    story.setHstory(path);
    EXPECT_EQ(story.lowAudioDownLoadUrl(), "https://cdn.example/l9.mp3");
    EXPECT_EQ(story.highAudioDownLoadUrl(), "http://res.cdn/story/2014/9.mp3");
    // The hash uses the id alone, as equality does, so equal records hash alike.
    EXPECT_EQ(story.hash(), std::hash<std::string>()("9"));
}

// Checks the conversion of a catalogue reply, whose key names and type rules differ from those of
// the dictionary constructor.
TEST_F(MWStoryTest, OlderCatalogueReplyBecomesLegacyRecordsInOrder) {
    // The list holds a complete item, a text that is no item, and an item with odd types. The
    // middle one is skipped, so two records are expected, in the order of the list.
    core::Json reply = {{"domain", "res.cdn"},
                        {"response",
                         {{"itemlist",
                           {{{"id", 5},
                             {"name", "第一"},
                             {"slen", 12.5},
                             {"anc", "讲述人"},
                             {"hitcount", 77},
                             {"uptime", 1400000000},
                             {"albumnm", "专辑"},
                             {"spic", "sp"},
                             {"bpic", {"b1", "b2"}},
                             {"orderby", 2},
                             {"picversion", 3},
                             {"albumid", 30},
                             {"lstory", "lo"},
                             {"hstory", "hi"},
                             {"video", "vid"},
                             {"type", true},
                             {"lrcver", 4},
                             {"lrc", "ly"},
                             {"encrypt", 1}},
                            "not an item",
                            {{"id", 4294967302LL}, {"slen", 300}, {"bpic", "a string"}, {"name", 9}}}}}}};
    // The folder and an empty "hasReadStory" list are put in place first, then story 5 is marked.
    // This has to come before the conversion, which settles isNew for each record.
    core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
    ASSERT_TRUE(
        MWUtilityClass::writeDataToPlistFile(core::Json::array(), "hasReadStory")); // as the launch makes it
    MWUtilityClass::setStoryIsOld(std::string("5"));
    auto stories = MWBaseAction::transformToStoryDataWithDic(reply);
    // Stops the test on a wrong count, because the code below indexes both elements.
    ASSERT_EQ(stories.size(), 2u);

    const auto& a = *stories[0];
    EXPECT_EQ(a.storyId(), "5");
    EXPECT_EQ(a.title(), "第一");
    EXPECT_EQ(a.domain(), "res.cdn");
    // The conversion keeps the fraction as text, whereas the dictionary constructor would read a
    // "slen" of 12.5 as missing.
    EXPECT_EQ(a.timeLength(), "12.5");
    EXPECT_EQ(a.speakerName(), "讲述人");
    // The key names change on the way: "hitcount" becomes pressTime, and "uptime" below becomes
    // stamp.
    EXPECT_EQ(a.pressTime(), 77);
    EXPECT_EQ(a.stamp(), 1400000000);
    EXPECT_EQ(a.categoryName(), "专辑");
    EXPECT_EQ(a.spic(), "sp");
    EXPECT_EQ(a.bpic(), (std::vector<std::string>{"b1", "b2"})) << "the whole picture list";
    EXPECT_EQ(a.orderby(), 2);
    EXPECT_EQ(a.picversion(), 3);
    EXPECT_EQ(a.albumid(), 30);
    EXPECT_EQ(a.lstory(), "lo");
    EXPECT_EQ(a.hstory(), "hi") << "the legacy record has no video items";
    EXPECT_EQ(a.lrcVer(), 4);
    EXPECT_EQ(a.lrcAddress(), "ly");
    EXPECT_EQ(a.encryType(), 1);
    EXPECT_FALSE(a.isNew()) << "story 5 was read";

    const auto& b = *stories[1];
    // 4294967302 is 2^32 + 6, so 32 bits leave 6.
    EXPECT_EQ(b.storyId(), "6") << "the id is formatted as a 32-bit value";
    EXPECT_EQ(b.timeLength(), "300");
    EXPECT_FALSE(b.bpic()) << "a picture that is no list";
    // Stricter than the dictionary constructor, which would turn the number 9 into the text "9".
    EXPECT_FALSE(b.title()) << "a name that is no text";
    // An item without "encrypt" counts as 0 here, while a stored dictionary without "encryType"
    // reads as 1.
    EXPECT_EQ(b.encryType(), 0);
    // Only story 5 was marked, so id 6 is still new.
    EXPECT_TRUE(b.isNew());

    // Four replies without usable items: no "response", an "itemlist" that is a text, an empty
    // list, and an array at the top. Each must give an empty result, and the dumped reply names
    // the one that fails.
    for (const core::Json& empty :
         {core::Json::object(), core::Json{{"response", {{"itemlist", "x"}}}},
          core::Json{{"response", {{"itemlist", core::Json::array()}}}}, core::Json::array()}) {
        EXPECT_TRUE(MWBaseAction::transformToStoryDataWithDic(empty).empty()) << empty.dump();
    }
}

} // namespace
