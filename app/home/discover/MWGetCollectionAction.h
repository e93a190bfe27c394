#pragma once
// The collection requests of the first tab, each with its memory cache in MWDataManager:
//
// - MWGetCollectionAction ("getCollections"): the collections of a home entry as MWBook (99 a page) in
//   collectDicInfo()["<home id>"]; answers from the cache while it holds collections and none are shown
//   (visibleLen 0), else asks for the page after lastID. Every answer sets the books' "new" marks from
//   "bookFile.plist" ("<id>_chosen": a changed stamp later than "LanchTime2" is new until opened) and
//   rewrites the file.
// - MWGetCollectionInfoAction ("getCollection"): the header (MWOneChosenHeaderData) of one collection:
//   made at once from the picture address and intro given (both non-empty), else from
//   oneChoosenHeaderDic()["<id>"], else asked.
// - MWGetCollectionStorysAction ("getCollectionStorys"): the stories of one collection in
//   collectStorysDicInfo()["<id>"]; answers from the cache while it holds stories and visibleLen is 0, else
//   asks for the page after lastID.
// - MWOneCollectionInfoAndStorysAction: both of the last two; answers once, {"header", "list"} as an
//   MWCacheDictionary, or the first error (the other request is stopped). A next page (lastID not 0) asks
//   the stories after lastID instead of answering the cached first page again.
//
// Every answer of a list is the whole cached list. A failure changes no cache and no mark.
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>

#include "app/catalogue/MWBook.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

struct SCollection;

// The header of one collection.
struct MWOneChosenHeaderData {
    std::string name;
    std::string picurl;
    int32_t picVersion = 0;
    std::string intro;
};

class MWGetCollectionService : public MWWupBaseService {
public:
    MWGetCollectionService(uint32_t listID, uint32_t lastID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getCollections"; }
    std::string wupResponseClass() const override { return "SGetCollectionsResp"; }

private:
    uint32_t listID_, lastID_;
};

class MWGetCollectionAction : public MWBaseAction {
public:
    MWGetCollectionAction(int64_t listID, int64_t visibleLen, int64_t lastID);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    static std::shared_ptr<MWBook> bookWithCollection(const SCollection& collection);
    static std::string newMarkKey(const std::string& bookID) { return bookID + "_chosen"; }

private:
    int64_t listID_, visibleLen_, lastID_;
};

class MWGetCollectionInfoService : public MWWupBaseService {
public:
    MWGetCollectionInfoService(uint32_t albumID, bool isVideo);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getCollection"; }
    std::string wupResponseClass() const override { return "SCollection"; }
    bool isVideo() const { return isVideo_; }

private:
    uint32_t albumID_;
    bool isVideo_;
};

class MWGetCollectionInfoAction : public MWBaseAction {
public:
    MWGetCollectionInfoAction(int64_t albumID, bool isVideo, std::string picURL, int32_t picVer,
                              std::string intro);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    int64_t albumID_;
    bool isVideo_;
    std::string picURL_;
    int32_t picVer_;
    std::string intro_;
};

class MWGetCollectionStoryService : public MWWupBaseService {
public:
    MWGetCollectionStoryService(uint32_t listID, uint32_t lastID, bool isVideo);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getCollectionStorys"; }
    std::string wupResponseClass() const override { return "SGetStoryxsResp"; }
    bool isVideo() const { return isVideo_; }

private:
    uint32_t listID_, lastID_;
    bool isVideo_;
};

class MWGetCollectionStorysAction : public MWBaseAction {
public:
    MWGetCollectionStorysAction(int64_t listID, int64_t visibleLen, int64_t lastID, bool isVideo);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    int64_t listID_, visibleLen_, lastID_;
    bool isVideo_;
};

class MWOneCollectionInfoAndStorysAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    MWOneCollectionInfoAndStorysAction(int64_t albumID, uint32_t ageID, int64_t lastID, bool isVideo,
                                       std::string picURL, int32_t picVer, std::string intro);
    void start() override;
    void cancel() override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    uint32_t ageID() const { return ageID_; }

private:
    void stopAll();

    int64_t albumID_;
    uint32_t ageID_;
    int64_t lastID_;
    bool isVideo_;
    std::string picURL_;
    int32_t picVer_;
    std::string intro_;
    std::shared_ptr<MWBaseAction> storyAction_;
    std::shared_ptr<MWBaseAction> headerAction_;
    std::shared_ptr<MWCacheDictionary> answer_;
    int answered_ = 0;
};
