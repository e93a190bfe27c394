// The entry counters: the page's merge rules (memory against answers) and the five counter and report
// requests against the content server.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/contest/ContestTestSupport.h"
#include "app/contest/MWActivityRecordActions.h"
#include "app/contest/MWEntryCounterMemory.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/transport/MWGVData.h"
#include "testing/content-server/ContestCatalogue.h"

namespace {

using content_server::ContestCatalogue;

MWActivityRecordData answer(uint32_t praise, uint32_t listen, uint32_t gpraise = 0, uint32_t glisten = 0,
                            uint32_t share = 0, uint32_t comment = 0, uint32_t state = 0) {
    MWActivityRecordData a;
    a.recordID = 7;
    a.praiseNum = praise;
    a.listenNum = listen;
    a.gamePraiseNum = gpraise;
    a.gameListenNum = glisten;
    a.shareNum = share;
    a.commentNum = comment;
    a.state = state;
    return a;
}

MWParticipatedData entryWith(int32_t praise, int32_t plays, uint32_t gamePraise = 0) {
    MWParticipatedData entry;
    entry.recordID = 7;
    entry.perPraiseCount = praise;
    entry.perPlayCount = plays;
    entry.gamePraise = gamePraise;
    return entry;
}

// A counters answer after what the page already knows (an earlier answer, its own playbacks): the page
// shows the larger of memory and answer, caps every counter and follows the answer's praise state.
TEST(EntryCounterMemoryTest, MergeTable) {
    struct Case {
        const char* name;
        std::optional<MWActivityRecordData> earlier;
        int ownPlaybacks; // 510 successes between the earlier answer and this one
        MWActivityRecordData now;
        bool contest;
        MWCounterBarValues bar;
    };
    const std::vector<Case> cases = {
        {"first answer", std::nullopt, 0, answer(12, 40, 0, 0, 3, 4), false, {40, 12, 3, 4, false}},
        {"over the cap",
         std::nullopt,
         0,
         answer(150000, 100000, 0, 0, 200000, 100001),
         false,
         {100000, 100000, 100000, 100000, false}},
        {"older answer keeps the larger memory",
         answer(120, 60),
         0,
         answer(110, 50),
         false,
         {60, 120, 0, 0, false}},
        {"own playbacks are not lowered", answer(5, 50), 2, answer(5, 51), false, {52, 5, 0, 0, false}},
        {"larger answer wins", answer(5, 50), 0, answer(9, 70), false, {70, 9, 0, 0, false}},
        {"contest counters", std::nullopt, 0, answer(500, 900, 8, 30), true, {30, 8, 0, 0, false}},
        {"praised state", std::nullopt, 0, answer(1, 1, 0, 0, 0, 0, 1), false, {1, 1, 0, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MWEntryCounterMemory memory;
        MWParticipatedData entry = entryWith(0, 0);
        MWCounterBarValues bar;
        if (c.earlier) memory.merge(*c.earlier, entry, c.contest, bar);
        for (int i = 0; i < c.ownPlaybacks; ++i)
            memory.playCounted(entry, c.contest, bar);
        memory.merge(c.now, entry, c.contest, bar);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(entry.perPraiseCount, c.bar.praise);
        EXPECT_EQ(entry.perPlayCount, c.bar.listen);
        EXPECT_EQ(entry.sharecount, static_cast<uint32_t>(c.bar.share));
        EXPECT_EQ(entry.commentNum, c.bar.comment);
    }
}

// A successful praise counts one up from the larger of the remembered count and the entry's own count
// (never from 0 for an entry that has praises), caps, and leaves the memory alone.
TEST(EntryCounterMemoryTest, PraiseCountsFromTheLargerOfMemoryAndServer) {
    struct Case {
        const char* name;
        std::optional<uint32_t> answered; // praise of an earlier counters answer
        MWParticipatedData entry;
        bool contest;
        int64_t shown;
    };
    const std::vector<Case> cases = {
        {"no answer yet: from the entry", std::nullopt, entryWith(130, 0), false, 131},
        {"memory larger", 200u, entryWith(130, 0), false, 201},
        {"entry larger than the memory", 50u, entryWith(130, 0), false, 131},
        {"contest page counts the contest praises", std::nullopt, entryWith(0, 0, 17), true, 18},
        {"capped", 100000u, entryWith(0, 0), false, 100000},
        {"nothing known", std::nullopt, entryWith(0, 0), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MWEntryCounterMemory memory;
        MWParticipatedData entry = c.entry;
        MWCounterBarValues bar;
        if (c.answered) {
            MWParticipatedData scratch = entryWith(0, 0);
            memory.merge(answer(*c.answered, 0), scratch, false, bar);
        }
        const auto remembered = memory.praiseMemory(7);
        memory.praiseSucceeded(entry, c.contest, bar);
        EXPECT_EQ(bar.praise, c.shown);
        EXPECT_EQ(entry.perPraiseCount, c.shown);
        EXPECT_TRUE(bar.praised);
        EXPECT_EQ(memory.praiseMemory(7), remembered);
    }
    MWEntryCounterMemory memory;
    MWParticipatedData entry = entryWith(130, 0);
    MWCounterBarValues bar;
    memory.praiseSucceeded(entry, false, bar);
    memory.praiseSucceeded(entry, false, bar);
    EXPECT_EQ(bar.praise, 132) << "the entry takes the shown count, so a second success counts from it";
}

// Playback reports raise the overall count by one each (from the entry when nothing is remembered); a
// contest page shows its contest counts unchanged; failures set the praise state by their code.
TEST(EntryCounterMemoryTest, PlaybacksAndFailures) {
    MWEntryCounterMemory memory;
    MWParticipatedData entry = entryWith(0, 40);
    MWCounterBarValues bar;
    EXPECT_TRUE(memory.playCounted(entry, false, bar));
    EXPECT_TRUE(memory.playCounted(entry, false, bar));
    EXPECT_EQ(bar.listen, 42);
    EXPECT_EQ(entry.perPlayCount, 42);
    EXPECT_FALSE(memory.playCounted(entry, true, bar));
    EXPECT_EQ(bar.listen, 42);

    MWEntryCounterMemory nearCap;
    MWParticipatedData big = entryWith(0, 99999);
    EXPECT_TRUE(nearCap.playCounted(big, false, bar));
    EXPECT_EQ(bar.listen, 100000);
    EXPECT_EQ(big.perPlayCount, 99999) << "the entry keeps its count past the cap";

    MWCounterBarValues praised;
    EXPECT_EQ(memory.praiseFailed(MWServiceError(40), praised), MWEntryCounterMemory::kPraiseRepeatedToast);
    EXPECT_TRUE(praised.praised);
    EXPECT_EQ(memory.praiseFailed(MWServiceError(2), praised), MWEntryCounterMemory::kNetworkErrorToast);
    EXPECT_FALSE(praised.praised);
    praised.praised = true;
    memory.infoFailed(core::Error{"other", 1, ""}, praised);
    EXPECT_TRUE(praised.praised);
    memory.infoFailed(MWServiceError(2), praised);
    EXPECT_FALSE(praised.praised);
}

class EntryCounterRequestsTest : public ContestServerTest {
protected:
    std::shared_ptr<MWActivityRecordData> counters(uint32_t id) {
        auto delegate = run(std::make_shared<MWARGetInfoAction>(id));
        EXPECT_EQ(delegate->datas.size(), 1u);
        return delegate->datas.empty() ? nullptr : delegate->datas[0].as<MWActivityRecordData>();
    }
};

// Praise twice: the first counts, the second within 24 hours is refused with code 40 and the counters
// answer says praised; playbacks count one each.
TEST_F(EntryCounterRequestsTest, PraiseTwiceAndPlaybacks) {
    signIn();
    const uint32_t id = ContestCatalogue::kRunningContest * 1000 + 5;
    auto before = counters(id);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->recordID, id);
    EXPECT_EQ(before->state, 0u);
    EXPECT_EQ(sentRequest()["cid"], 511);
    EXPECT_EQ(sentRequest()["request"], core::Json({{"id", id}}));

    auto first = run(std::make_shared<MWARPraiseAction>(id, ContestCatalogue::kRunningContest));
    ASSERT_EQ(first->datas.size(), 1u);
    ASSERT_TRUE(first->datas[0].as<int64_t>());
    EXPECT_EQ(*first->datas[0].as<int64_t>(), 0);
    EXPECT_EQ(sentRequest()["request"], core::Json({{"id", id}})) << "the contest id is not sent";

    auto second = run(std::make_shared<MWARPraiseAction>(id, ContestCatalogue::kRunningContest));
    ASSERT_EQ(second->errors.size(), 1u);
    EXPECT_EQ(second->errors[0].domain, kMWServiceErrorDomain);
    EXPECT_EQ(second->errors[0].code, MWEntryCounterMemory::kPraiseRepeatedCode);

    for (int i = 0; i < 2; ++i) {
        auto played = run(std::make_shared<MWARPlayCountAction>(id, ContestCatalogue::kRunningContest));
        EXPECT_EQ(played->datas.size(), 1u);
    }
    EXPECT_EQ(sentRequest()["request"],
              core::Json({{"itemlist", core::Json::array({core::Json{{"id", id}, {"increment", 1}}})}}));

    auto after = counters(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->state, 1u);
    EXPECT_EQ(after->praiseNum, before->praiseNum + 1);
    EXPECT_EQ(after->gamePraiseNum, before->gamePraiseNum + 1);
    EXPECT_EQ(after->listenNum, before->listenNum + 2);

    // The page's view of the same exchange: the answer after the praise, then the refused second praise.
    MWEntryCounterMemory memory;
    MWParticipatedData entry = entryWith(static_cast<int32_t>(before->praiseNum), 0);
    entry.recordID = static_cast<int32_t>(id);
    MWCounterBarValues bar;
    memory.praiseSucceeded(entry, false, bar);
    EXPECT_EQ(bar.praise, after->praiseNum);
    memory.merge(*after, entry, false, bar);
    EXPECT_EQ(memory.praiseFailed(second->errors[0], bar), MWEntryCounterMemory::kPraiseRepeatedToast);
    EXPECT_TRUE(bar.praised);
    EXPECT_EQ(bar.praise, after->praiseNum);
}

// Reports: the older envelope with "api_version" 3 and the caller's fields; an unknown entry is an error.
TEST_F(EntryCounterRequestsTest, ReportsOfAudioAndPhotos) {
    signIn();
    const uint32_t id = ContestCatalogue::kEndedContest * 1000 + 2;
    auto audio = run(std::make_shared<MWReportAudioAction>(id));
    EXPECT_EQ(audio->datas.size(), 1u);
    EXPECT_TRUE(audio->errors.empty());
    auto envelope = sentRequest();
    EXPECT_EQ(envelope["cid"], 525);
    EXPECT_EQ(envelope["api_version"], 3);
    EXPECT_EQ(envelope["user"], 5001);
    EXPECT_EQ(envelope["ticket"], "TICKET");
    EXPECT_EQ(envelope["openid"], "OPEN");
    EXPECT_EQ(envelope["request"], core::Json({{"id", id}}));

    auto photo = run(std::make_shared<MWReportPhotoAction>(5003));
    EXPECT_EQ(photo->datas.size(), 1u);
    EXPECT_EQ(sentRequest()["cid"], 527);
    EXPECT_EQ(sentRequest()["request"], core::Json({{"user", 5003}}));

    auto unknown = run(std::make_shared<MWReportAudioAction>(42));
    EXPECT_EQ(unknown->errors.size(), 1u);
    auto unknownCounters = run(std::make_shared<MWARGetInfoAction>(42));
    ASSERT_EQ(unknownCounters->errors.size(), 1u);
    EXPECT_EQ(unknownCounters->errors[0].domain, kMWServiceErrorDomain);
}

} // namespace
