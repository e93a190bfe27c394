#pragma once
// Contest data models: a page of contest entries (MWGVData), one entry (MWParticipatedData) and one rank
// entry with its author (MWGVMetaData). Plain models held by std::shared_ptr; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MWParticipatedData {
public:
    virtual ~MWParticipatedData() = default;

    int32_t recordID = 0;
    std::optional<std::string> recordName;
    int32_t duration = 0; // seconds
    std::optional<std::string> author;
    int32_t perPraiseCount = 0;
    int32_t perPlayCount = 0;
    std::optional<std::string> picUrl;
    std::optional<std::string> iconPicUrl;
    std::optional<std::string> audioUrl;
};

class MWGVMetaData : public MWParticipatedData {
public:
    int32_t gameID = 0;
    int32_t commentNum = 0;
    int32_t babyAge = 0;
    int32_t babyGender = 0;
    int64_t authorID = 0;
    uint32_t creatTime = 0;
    uint32_t gameCount = 0;
    uint32_t gamePraise = 0;
    uint32_t sharecount = 0;
    uint32_t onLineDate = 0;
    std::optional<std::string> shareURL;
    std::optional<std::string> zoompicurl;
    std::optional<std::string> basepicurl;
    std::optional<std::string> summary;
    std::optional<std::string> userDistrict;
    std::optional<std::string> userFigure;
    std::vector<std::string> userPhotos;
};

class MWGVData {
public:
    uint32_t stamp = 0;
    uint32_t total = 0;
    std::vector<std::shared_ptr<MWParticipatedData>> itemList;
    bool isChanged = false;
    bool isItemEmpty = false;
    bool isNeedRequest = false;
};
