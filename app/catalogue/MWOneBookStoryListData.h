#pragma once
// MWOneBookStoryListData: the album summary record of the older JSON catalogue protocol. Nothing in the
// application makes one today; it is kept so that a reply of that protocol has a record to land in.
// A plain record: no checks, one thread at a time.
#include <cstdint>
#include <string>

struct MWOneBookStoryListData {
    uint32_t albumid = 0;
    uint32_t total = 0;
    uint32_t count = 0;
    uint32_t bookid = 0;
    std::string bookName;
    std::string bookDesc;
    std::string bookSlen;
    std::string bookAnc;
    std::string bookUptime;
    std::string bookbPic;
    std::string booksPic;
    std::string bookHistory;
    std::string bookLStory;
    int32_t picVersion = 0;
};
