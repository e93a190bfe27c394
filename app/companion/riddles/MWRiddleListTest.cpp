// The host's riddle list made into riddles: the answer pictures' addresses from the domain and the
// scrambled path, and every malformed answer or riddle left out rather than shown half.
#include "app/companion/riddles/MWRiddleList.h"

#include <gtest/gtest.h>

#include "app/foundation/MWResourcePathCode.h"

namespace {

core::Json riddle(const std::string& id) {
    return {{"id", id},
            {"name", "天上一个大火球"},
            {"domain", "127.0.0.1:8080"},
            {"lstory", "http://127.0.0.1:8080/riddles/audio/" + id + ".mp3"},
            {"hstory", "http://127.0.0.1:8080/riddles/audio/" + id + ".mp3"},
            {"spic", ""},
            {"pics", std::vector<std::string>(3, MWResourcePathScramble("riddles/pics"))},
            {"answers", {"月亮", "太阳", "气球"}},
            {"right", 1},
            {"encrypt", 0},
            {"picVersion", 0},
            {"stamp", 1}};
}

TEST(MWRiddleListTest, ARiddleTakesItsAnswerPicturesFromTheHost) {
    auto set = MWRiddleList::parse({{"guessID", 7}, {"riddles", {riddle("302")}}});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->guessID, 7);
    ASSERT_EQ(set->riddles.size(), 1u);
    auto& r = *set->riddles[0];
    EXPECT_EQ(r.riddleName, "天上一个大火球");
    EXPECT_EQ(r.riddleAnswerPics(),
              (std::vector<std::string>{"http://127.0.0.1:8080/riddles/pics/302_0.png",
                                        "http://127.0.0.1:8080/riddles/pics/302_1.png",
                                        "http://127.0.0.1:8080/riddles/pics/302_2.png"}));
    EXPECT_EQ(r.correctAnswerIndex(), 1u);
    EXPECT_EQ(r.lowAudioDownLoadUrl(), "http://127.0.0.1:8080/riddles/audio/302.mp3");
}

TEST(MWRiddleListTest, MalformedAnswersAndRiddlesAreLeftOut) {
    auto noId = riddle("1");
    noId.erase("id");
    auto unpaired = riddle("2");
    unpaired["answers"] = {"月亮"};
    auto numbersAsPictures = riddle("3");
    numbersAsPictures["pics"] = {1, 2, 3};
    auto hugeRight = riddle("4");
    hugeRight["right"] = 1e30;
    const std::pair<const char*, core::Json> cases[] = {
        {"not an object", core::Json::array()},
        {"no list", {{"guessID", 1}}},
        {"a list that is no array", {{"riddles", "x"}}},
        {"an empty list", {{"riddles", core::Json::array()}}},
        {"a riddle without an id", {{"riddles", {noId}}}},
        {"answers and pictures that do not pair", {{"riddles", {unpaired}}}},
    };
    for (const auto& [what, reply] : cases) {
        EXPECT_FALSE(MWRiddleList::parse(reply)) << what;
    }
    // Pictures that are no texts: the riddle keeps its answers without pictures... which do not pair.
    EXPECT_FALSE(MWRiddleList::parse({{"riddles", {numbersAsPictures}}}));
    // A right index out of range counts as absent (the first answer), and the good riddles stay.
    auto mixed = MWRiddleList::parse({{"guessID", "x"}, {"riddles", {42, hugeRight, riddle("5")}}});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->guessID, 0);
    ASSERT_EQ(mixed->riddles.size(), 2u);
    EXPECT_EQ(mixed->riddles[0]->correctAnswerIndex(), 0u);
    EXPECT_EQ(mixed->riddles[1]->riddleID, "5");
}

} // namespace
