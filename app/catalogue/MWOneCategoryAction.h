#pragma once
// One category of an age plan: its albums ("getAlbums", paged by the last album's id) and its recommended
// stories ("getCategoryStorys"), and the combined action the category screen runs.
//
//   auto action = std::make_shared<MWOneCategoryAction>(categoryID, lastBookID, ageID, isVideo);
//   action->setActionDelegate(screen);
//   action->start();   // answers {"list": MWListInfo of MWBook, "header": MWStoryArray} once both answered
//
// Caches (MWDataManager, key "%d_%d" of category id and age plan id): bookListDic() holds an MWListInfo
// with every album page received so far and the server's total (countInNet); categoryRecommandStorys()
// holds the latest recommended stories (std::shared_ptr<MWStoryArray>). A first page (last id 0) is
// answered from the cache without a request when the cache holds albums; a later page is appended.
// A failed request changes no cache.
//
// Albums carry "new" marks in bookFile.plist ("<bookID>_album"), set as for categories.
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/MWCatalogueCombinedAction.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWBook;
struct SAlbum;
using MWStoryArray = std::vector<std::shared_ptr<MWAStory>>;

// The request both calls of one category send: {uCategoryID, sComm (uCount 99, uLastID, uAgeplanID,
// ePic 0)}. The video flag is kept for the caller but has no field on the wire.
class MWCategoryPageService : public MWWupBaseService {
public:
    MWCategoryPageService(uint32_t categoryID, uint32_t lastID, uint32_t ageID, bool isVideo);

protected:
    // A request of the call's record type with the category and the header filled in.
    template <typename Request> std::shared_ptr<JceObject> categoryRequest() const;

private:
    uint32_t categoryID_;
    uint32_t lastID_;
    uint32_t ageID_;
    [[maybe_unused]] bool isVideo_; // not sent
};

// "getAlbums": SGetAlbumsReq.
class MWOneCategoryAlbumsService : public MWCategoryPageService {
public:
    using MWCategoryPageService::MWCategoryPageService;
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupResponseClass() const override { return "SGetAlbumsResp"; }
    std::string wupFunction() const override { return "getAlbums"; }
};

// "getCategoryStorys": SGetCategoryStorysReq.
class MWCategoryRecomStoryService : public MWCategoryPageService {
public:
    using MWCategoryPageService::MWCategoryPageService;
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupResponseClass() const override { return "SGetCategoryStorysResp"; }
    std::string wupFunction() const override { return "getCategoryStorys"; }
};

// The albums of a category; answers the cached MWListInfo (all pages so far).
class MWOneCategoryAlbumsAction : public MWBaseAction {
public:
    MWOneCategoryAlbumsAction(uint32_t categoryID, uint32_t lastID, uint32_t ageID, bool isVideo);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // One album of a reply, "new" mark left unset.
    static std::shared_ptr<MWBook> bookFromAlbum(const SAlbum& album, uint32_t ageID);
    const std::string& keyString() const { return keyString_; }

private:
    uint32_t categoryID_;
    uint32_t lastID_;
    uint32_t ageID_;
    bool isVideo_;
    std::string keyString_;
};

// The recommended stories of a category; answers a std::shared_ptr<MWStoryArray>.
class MWCategoryRecommandStoryAction : public MWBaseAction {
public:
    MWCategoryRecommandStoryAction(uint32_t categoryID, uint32_t lastID, uint32_t ageID, bool isVideo);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    const std::string& keyString() const { return keyString_; }

private:
    uint32_t categoryID_;
    uint32_t lastID_;
    uint32_t ageID_;
    bool isVideo_;
    std::string keyString_;
};

// Both of the above; answers a std::shared_ptr<MWCacheDictionary> {"list", "header"} once both answered,
// or the first error (the other part is then cancelled: one answer in all).
class MWOneCategoryAction
    : public MWCatalogueCombinedAction<MWOneCategoryAlbumsAction, MWCategoryRecommandStoryAction> {
public:
    MWOneCategoryAction(uint32_t categoryID, uint32_t lastID, uint32_t ageID, bool isVideo);
    ~MWOneCategoryAction() override;

    // Does nothing while a part still runs.
    void start() override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    using MWCatalogueCombinedAction::onAction;

    uint32_t categoryID() const { return categoryID_; }
    uint32_t lastID() const { return lastID_; }
    uint32_t ageID() const { return ageID_; }
    bool isVideo() const { return isVideo_; }

private:
    uint32_t categoryID_;
    uint32_t lastID_;
    uint32_t ageID_;
    bool isVideo_;
};
