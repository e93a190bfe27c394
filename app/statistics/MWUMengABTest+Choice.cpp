// The file name carries a feature: a name ending in "Test.cpp" is taken for a test source by the build.
#include "app/statistics/MWUMengABTest.h"

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Random.h"

int64_t MWUMengABTest::defaultMatchRankType() {
    const int64_t stored = MWUserDefaults::matchRankDefaultType();
    if (stored != 0) {
        return stored % 10;
    }
    const int64_t pick = core::Random::shared()->below(2) == 0 ? kLocalHot : kLocalNew;
    setDefaultMatchRankType(pick);
    return pick % 10;
}

void MWUMengABTest::setDefaultMatchRankType(int64_t rankType) {
    MWUserDefaults::setMatchRankDefaultType(rankType);
}

void MWUMengABTest::beginMatchRank() {
    (void)MWUserDefaults::matchRankDefaultType();
}

void MWUMengABTest::endMatchRank() {
    (void)MWUserDefaults::matchRankDefaultType();
}
