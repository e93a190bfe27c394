/*
 * Turns a rank class's type into a fixed event name through two lookups and hands it to
 * MWStatHelper. For a type without an event the lookup gives nullptr, and the reporter's test
 * stops there.
 */
#include "app/contest/screens/MWRankClassEvents.h"

#include "app/statistics/MWStatHelper.h"

namespace {

// The newest class's names carry 4_4 where the others carry 4_3, so names are listed whole.
const char* rankClassPlayEvent(int32_t type) {
    switch (type) {
    case 3:
        return "MWStat_4_3_babyvoice_rank_recommend_record_play";
    case 2:
        return "MWStat_4_3_babyvoice_rank_hotest_record_play";
    case 1:
        return "MWStat_4_4_babyvoice_rank_newest_record_play";
    default:
        return nullptr;
    }
}

const char* rankClassMoreEvent(int32_t type) {
    switch (type) {
    case 3:
        return "MWStat_4_3_babyvoice_rank_more_recommend";
    case 2:
        return "MWStat_4_3_babyvoice_rank_more_hotest";
    case 1:
        return "MWStat_4_4_babyvoice_rank_more_newest";
    default:
        return nullptr;
    }
}

} // namespace

void reportRankClassPlayEvent(int32_t type) {
    if (const char* event = rankClassPlayEvent(type)) MWStatHelper::reportEvent(event);
}

void reportRankClassMoreEvent(int32_t type) {
    if (const char* event = rankClassMoreEvent(type)) MWStatHelper::reportEvent(event);
}
