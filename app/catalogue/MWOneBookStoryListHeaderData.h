#pragma once
// MWOneBookStoryListHeaderData: the header of an album's story list. Only name, picurl (the album picture,
// already sized for display) and picVersion are ever written or read; the other slots stay empty.
// A plain record; main thread only.
#include <cstdint>
#include <string>

struct MWOneBookStoryListHeaderData {
    int32_t headerid = 0;
    std::string name;
    std::string desch;
    std::string descb;
    int32_t size = 0;
    std::string onLineDay;
    std::string logourl;
    std::string picurl;
    int32_t picVersion = 0;
};
