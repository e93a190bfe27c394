#pragma once
// MWHomePageData: the record of one user's baby-show page: the profile, the totals over the uploaded
// works, the photo wall and the works listed so far (in the server's order).
//
// `birthday` is the profile's birthday (seconds since 1970) on the own page and the server's "age" (the
// child's age in seconds) on another user's page.
//
// A plain value; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/photowall/MWPhotoData.h"

class MWGVMetaData;

struct MWHomePageData {
    std::optional<std::string> userName;
    int32_t birthday = 0;
    int32_t gender = 0;
    std::optional<std::string> figureURL;
    int32_t districtCode = 0;
    int32_t userId = 0;
    int32_t totalCount = 0;
    int32_t totalpraise = 0;
    int32_t totalComment = 0;
    int32_t totalShare = 0;
    int32_t total = 0;
    std::vector<MWPhotoData> photos;
    std::vector<std::shared_ptr<MWGVMetaData>> uploads;
};
