// The radio list's records and their "new" marks in the dictionary of "bookFile.plist".
#include <gtest/gtest.h>

#include "app/player/radio/MWRadioData.h"
#include "app/protocol/wire/RadioCourseStructures.h"

namespace {

// The logo is optional on the wire, so it has to be emplaced before its address is set; without it
// makeRadio() would give an empty icon address.
SRadio makeRadioRecord(uint32_t id, uint32_t stamp) {
    SRadio radio;
    radio.uID = id;
    radio.uStamp = stamp;
    radio.strName = "radio " + std::to_string(id);
    radio.strIntro = "intro";
    radio.strUrl = "http://127.0.0.1/live.m3u8";
    radio.sLogo.emplace();
    radio.sLogo->strUrl = "http://127.0.0.1/logo.png";
    return radio;
}

TEST(MWRadioDataTest, RecordCarriesTheServerFields) {
    core::Json book = core::Json::object();
    // The id lies above 2147483647, so passing it through a signed 32-bit number would print
    // -294967296. Stamp 1 against launch time 0 would make a story-list radio new, so the false
    // mark below comes from the radio type alone.
    auto radio = MWRadioData::makeRadio(makeRadioRecord(4000000000u, 1), MWRadioData::kLiveRadio, book, 0);
    EXPECT_EQ(radio->radioID(), "4000000000");
    EXPECT_EQ(radio->radioTitle(), "radio 4000000000");
    EXPECT_EQ(radio->radioDes(), "intro");
    EXPECT_EQ(radio->radioIconURL(), "http://127.0.0.1/logo.png");
    EXPECT_EQ(radio->radioPlayURL(), "http://127.0.0.1/live.m3u8");
    // The live radio is never new and leaves the records alone.
    EXPECT_FALSE(radio->isNew());
    EXPECT_EQ(book, core::Json::object());
}

TEST(MWRadioDataTest, NewMarkKeepsAnUnchangedStampAndRecomputesAChangedOne) {
    struct Case {
        const char* what;
        core::Json record; // null: none stored
        uint32_t stamp;
        int64_t launch;
        bool expectedNew;
        bool rewritten;
    };
    // Both records hold stamp 500 as text and differ only in the flag, so a case with stamp 500
    // must return whichever flag was stored.
    const core::Json seenOld = {{"plistBookUpdateTime", "500"}, {"plistBookShowNew", false}};
    const core::Json seenNew = {{"plistBookUpdateTime", "500"}, {"plistBookShowNew", true}};
    // In the two unchanged cases the launch time contradicts the stored flag: 100 < 500 would give
    // true where false is stored, and 900 < 500 would give false where true is stored. A needless
    // recomputation would therefore fail them.
    const Case cases[] = {
        {"unchanged stamp keeps a cleared mark", seenOld, 500, 100, false, false},
        {"unchanged stamp keeps a shown mark", seenNew, 500, 900, true, false},
        {"changed stamp after the launch time", seenOld, 600, 550, true, true},
        {"changed stamp before the launch time", seenNew, 600, 700, false, true},
        {"never seen", nullptr, 600, 599, true, true},
        {"equal to the launch time is not new", nullptr, 600, 600, false, true},
        // Signed 32-bit comparison: a stamp past 2^31 counts as negative.
        {"stamp with the top bit set", nullptr, 0x80000000u, 5, false, true},
    };
    for (const Case& c : cases) {
        core::Json book = core::Json::object();
        book["9_education"] = "other features' records stay";
        // A null record leaves the key out altogether, which is how a radio looks when it has
        // never been seen.
        if (!c.record.is_null()) book["7_radio"] = c.record;
        auto radio = MWRadioData::makeRadio(makeRadioRecord(7, c.stamp), MWRadioData::kStoryListRadios, book,
                                            c.launch);
        EXPECT_EQ(radio->isNew(), c.expectedNew) << c.what;
        EXPECT_EQ(book["9_education"], "other features' records stay") << c.what;
        if (c.rewritten) {
            // The stored text is the unsigned stamp even though the comparison is signed:
            // 0x80000000 is written as "2147483648" but compared as -2147483648.
            const core::Json expected = {{"plistBookUpdateTime", std::to_string(c.stamp)},
                                         {"plistBookShowNew", c.expectedNew}};
            EXPECT_EQ(book["7_radio"], expected) << c.what;
        } else {
            EXPECT_EQ(book["7_radio"], c.record) << c.what;
        }
    }
}

TEST(MWRadioDataTest, WithoutABookFileTheMarkComesFromTheLaunchTimeAlone) {
    core::Json none; // no "bookFile.plist"
    auto radio = MWRadioData::makeRadio(makeRadioRecord(7, 600), MWRadioData::kStoryListRadios, none, 100);
    EXPECT_TRUE(radio->isNew());
    // The mark is computed without a record being written, so the null dictionary must not have
    // turned into an object.
    EXPECT_TRUE(none.is_null());
}

} // namespace
