// The entry object: derived getters, the two JSON readings of one entry, and the keyed archive.
#include <gtest/gtest.h>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/PropertyList.h"

namespace {

// Builds one entry as the server sends it, with values that put the readings to the test: a user
// id sent as digits, a district sent as a number, counters above 100000, and a photo list mixing
// plain strings, an object with "url", one without, and a number. "praise" (44) and "gpraise" (9)
// differ, so a mix-up between them shows.
core::Json sampleEntry() {
    return core::Json{{"id", 812},
                      {"name", "Moon"},
                      {"seconds", 61},
                      {"state", 1},
                      {"note", "too quiet"},
                      {"picurl", "http://p/x_"},
                      {"zoompicurl", "http://z/x_"},
                      {"audurl", "https://a/812.mp3"},
                      {"gameid", 101},
                      {"shareurl", "http://s/812"},
                      {"ctime", 4000000000u}, // above INT32_MAX: unsigned field
                      {"gcount", 150001},
                      {"gpraise", 9},
                      {"sharecount", 3},
                      {"praise", 44},
                      {"count", 150002},
                      {"comment_count", 5},
                      {"intro", "hello"},
                      {"online", 1700000000},
                      {"user",
                       {{"age", 94608000},
                        {"district", 110105},
                        {"figure", "http://f"},
                        {"gender", 2},
                        {"name", "Ann"},
                        {"id", "4242"},
                        {"photos", core::Json::array({"a", {{"url", "b"}}, {{"nourl", 1}}, 7, "c"})}}}};
}

// The shown praise count depends on isActivity: true, the initial value, picks the entry's own
// count (12), false picks gamePraise (3).
TEST(EntryObjectTest, DerivedGettersAndPraiseChoice) {
    MWParticipatedData e;
    EXPECT_TRUE(e.isActivity);
    e.perPraiseCount = 12;
    e.gamePraise = 3;
    EXPECT_EQ(e.showPraiseCount(), 12);
    e.isActivity = false;
    EXPECT_EQ(e.showPraiseCount(), 3);
    // Setting the shown count does not change what is shown here: the getter still answers from
    // gamePraise.
    e.setShowPraiseCount(99);
    EXPECT_EQ(e.showPraiseCount(), 3);

    struct Case {
        std::optional<std::string> base, zoom;
        std::optional<std::string> single, dbl, triple;
    };
    // The single and double cell addresses are built from basepicurl, the triple one from
    // zoompicurl, each by appending a size. An absent or empty base gives no address, so a bare
    // "582" is never returned.
    for (const Case& c :
         {Case{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
          Case{"", "", std::nullopt, std::nullopt, std::nullopt}, Case{"B", "Z", "B582", "B316", "Z210"}}) {
        e.basepicurl = c.base;
        e.zoompicurl = c.zoom;
        EXPECT_EQ(e.singleCellImageURL(), c.single);
        EXPECT_EQ(e.doubleCellImageURL(), c.dbl);
        EXPECT_EQ(e.tripleCellImageURL(), c.triple);
    }
}

// The same object goes through both readings, first checking where they differ and then, in one
// loop, where they must agree.
TEST(EntryObjectTest, MyEntriesAndRankListReadingsOfOneObject) {
    const core::Json item = sampleEntry();
    auto mine = MWParticipatedData::readMyEntry(item, std::string("host"));
    // This reading takes a list, so the single entry is wrapped in an array.
    auto ranked = MWBaseAction::convertToRankMetaData(core::Json::array({item}), "host");
    ASSERT_EQ(ranked.size(), 1u);
    const auto& r = *ranked[0];

    // Picture addresses differ by reading.
    EXPECT_EQ(mine->picUrl, "http://p/x_0");
    // Both icons come from "zoompicurl" with different sizes: 82 for my entries, 210 for the rank
    // list. Only the rank list reading also keeps the two base addresses, which the cell getters
    // need.
    EXPECT_EQ(mine->iconPicUrl, "http://z/x_82");
    EXPECT_EQ(mine->basepicurl, std::nullopt);
    EXPECT_EQ(mine->zoompicurl, std::nullopt);
    EXPECT_EQ(r.picUrl, "http://p/x_0");
    EXPECT_EQ(r.iconPicUrl, "http://z/x_210");
    EXPECT_EQ(r.basepicurl, "http://p/x_");
    EXPECT_EQ(r.zoompicurl, "http://z/x_");
    // Review state, note and comment counts only where each reading fills them.
    EXPECT_EQ(mine->verifyType, 1);
    EXPECT_EQ(mine->reviewNote, "too quiet");
    // "comment_count" lands in a different field in each reading: audioCommentCount for my
    // entries, commentNum for the rank list.
    EXPECT_EQ(mine->audioCommentCount, 5);
    EXPECT_EQ(mine->commentNum, 0);
    EXPECT_EQ(r.verifyType, 0);
    EXPECT_EQ(r.commentNum, 5);
    EXPECT_EQ(r.summary, "hello");
    EXPECT_EQ(r.onLineDate, 1700000000u);

    // The casts give both pointers one type, which the braced list needs for the loop to compile.
    for (const MWParticipatedData* e :
         {static_cast<const MWParticipatedData*>(mine.get()), static_cast<const MWParticipatedData*>(&r)}) {
        EXPECT_EQ(e->recordID, 812);
        EXPECT_EQ(e->audioUrl, "https://a/812.mp3");
        EXPECT_EQ(e->creatTime, 4000000000u);
        EXPECT_EQ(e->gameCount, 150001u); // large counters kept as they are
        EXPECT_EQ(e->perPlayCount, 150002);
        EXPECT_EQ(e->userDistrict, "110105");
        EXPECT_EQ(e->authorID, 4242); // an id sent as digits
        EXPECT_EQ(e->babyGender, 2);
        EXPECT_EQ(e->author, "Ann");
        // Photos are accepted as a string or as an object with "url". The object without it and
        // the number 7 are skipped, and reading goes on to "c".
        EXPECT_EQ(e->userPhotos, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(e->showPraiseCount(), 44);
    }
}

TEST(EntryObjectTest, MyEntriesReadingOfOddValues) {
    // Wrong-typed values read as absent; a relative audio path without a domain gives no address; a
    // "user" that is not an object leaves the author empty.
    core::Json item{
        {"id", "812"}, {"picurl", 5}, {"audurl", "rel/path"}, {"user", core::Json::array()}, {"praise", "7"}};
    auto e = MWParticipatedData::readMyEntry(item, std::nullopt);
    // The entry's own id is not accepted as text, unlike the user's id, which was read from "4242"
    // in the sample.
    EXPECT_EQ(e->recordID, 0);
    EXPECT_EQ(e->picUrl, std::nullopt);
    EXPECT_EQ(e->audioUrl, std::nullopt);
    EXPECT_EQ(e->author, std::nullopt);
    EXPECT_EQ(e->perPraiseCount, 0);
    // "http" without "://" still counts as a full address in this reading.
    auto e2 = MWParticipatedData::readMyEntry(core::Json{{"audurl", "httpfoo"}}, std::nullopt);
    EXPECT_EQ(e2->audioUrl, "httpfoo");
}

// Sends an entry through the archive and back. The fields set by hand get values other than their
// defaults, so that a field that is kept and one that is lost can be told apart.
TEST(EntryObjectTest, KeyedArchiveKeepsTheEighteenFieldsOnly) {
    auto source = MWParticipatedData::readMyEntry(sampleEntry(), std::string("host"));
    source->userName = "u";
    source->babyName = "b";
    source->recordTotalCount = 77;
    source->waterMarkPicUrl = "w";
    source->isActivity = false;
    source->commentNum = 4;

    auto bytes = source->archivedData();
    ASSERT_TRUE(bytes.ok());
    auto back = MWParticipatedData::unarchive(bytes.value());
    ASSERT_TRUE(back);
    const auto& b = *back;
    // Comparing the encoded forms covers the archived fields in one go. The size check beside it
    // fails when a field is added to or removed from the archive.
    EXPECT_EQ(b.encodeWithCoder(), source->encodeWithCoder());
    EXPECT_EQ(b.encodeWithCoder().size(), 18u);
    EXPECT_EQ(b.recordID, 812);
    EXPECT_EQ(b.recordName, "Moon");
    EXPECT_EQ(b.reviewNote, "too quiet");
    EXPECT_EQ(b.waterMarkPicUrl, "w");
    EXPECT_EQ(b.recordTotalCount, 77);
    EXPECT_EQ(b.gameID, 101);
    EXPECT_EQ(b.babyAge, 94608000);
    // Not archived: back as 0 or nothing, and the praise choice back to the entry's own count.
    EXPECT_EQ(b.creatTime, 0u);
    EXPECT_EQ(b.gameCount, 0u);
    EXPECT_EQ(b.gamePraise, 0u);
    EXPECT_EQ(b.sharecount, 0u);
    EXPECT_EQ(b.shareURL, std::nullopt);
    EXPECT_EQ(b.userDistrict, std::nullopt);
    EXPECT_EQ(b.userFigure, std::nullopt);
    EXPECT_TRUE(b.userPhotos.empty());
    EXPECT_EQ(b.authorID, 0);
    EXPECT_EQ(b.commentNum, 0);
    EXPECT_EQ(b.audioCommentCount, 0);
    EXPECT_EQ(b.zoompicurl, std::nullopt);
    EXPECT_EQ(b.basepicurl, std::nullopt);
    EXPECT_TRUE(b.isActivity);
}

// Each input fails at a different stage: no bytes, a binary header without a valid body, a valid
// property list naming another class, and one whose root is an array.
TEST(EntryObjectTest, UnarchiveRefusesWhatIsNoEntryArchive) {
    EXPECT_FALSE(MWParticipatedData::unarchive(""));
    EXPECT_FALSE(MWParticipatedData::unarchive("bplist00 garbage"));
    auto other = core::PropertyList::toBinary(core::Json{{"$class", "Other"}, {"record_id", 1}});
    // The list must encode properly first; otherwise the refusal below could come from bad bytes
    // rather than from the class name.
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(MWParticipatedData::unarchive(other.value()));
    auto notDict = core::PropertyList::toBinary(core::Json::array({1, 2}));
    ASSERT_TRUE(notDict.ok());
    EXPECT_FALSE(MWParticipatedData::unarchive(notDict.value()));
}

} // namespace
