#pragma once
// MWUMengABTest: the contest rank list's default order. The stored rank type (MWUserDefaults
// matchRankDefaultType) keeps where the order came from in its tens digit (1 a local random pick, 2 the
// online configuration) and the order in its units digit (1 hot, 2 new); 0 means nothing chosen yet.
//
//     if (MWUMengABTest::defaultMatchRankType() == MWUMengABTest::kOrderNew) { ... newest first ... }
//
// The first call with nothing stored picks 11 or 12 with equal chance from core::Random::shared() (tests
// seed it) and stores the pick, so every later call answers the same order until the online configuration
// stores 21 or 22.
//
// Thread contract: main thread.
#include <cstdint>

class MWUMengABTest {
public:
    MWUMengABTest() = delete;

    static constexpr int64_t kOrderHot = 1;
    static constexpr int64_t kOrderNew = 2;
    static constexpr int64_t kLocalHot = 11;
    static constexpr int64_t kLocalNew = 12;
    static constexpr int64_t kOnlineHot = 21;
    static constexpr int64_t kOnlineNew = 22;

    // The order to show first: 1 hot, 2 new.
    static int64_t defaultMatchRankType();
    static void setDefaultMatchRankType(int64_t rankType);
    // Read the stored type and do nothing else (the rank screen calls them as it appears and leaves).
    static void beginMatchRank();
    static void endMatchRank();
};
