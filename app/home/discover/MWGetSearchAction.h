#pragma once
// The search requests of the search screen: "search" (stories whose title matches a keyword, 99 a page)
// and "getHotWords" (the words the server suggests).
//
//   auto action = std::make_shared<MWGetSearchAction>(lastShownStoryID, keyword);
//   action->setActionDelegate(screen);
//   action->start();   // onAction(action, MWListInfo of this page's MWAStory) or onAction(action, error)
//
// MWGetSearchAction answers one page: the stories after `lastID` (0: from the top), each with the all-ages
// plan id, and countInNet = the server's total. Nothing is cached; the results screen gathers the pages.
//
// MWHotWordsAction stores the words under "hotWordsList" and the time of the answer in
// MWDataManager::lastRequestHotWordsDate(), then tells its delegate (if any) with the word array
// (std::vector<std::string>). A failure changes nothing (the next search screen asks again).
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWGetSearchService : public MWWupBaseService {
public:
    MWGetSearchService(uint32_t lastID, std::string key);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "search"; }
    std::string wupResponseClass() const override { return "SSearchResp"; }

private:
    uint32_t lastID_;
    std::string key_;
};

class MWGetSearchAction : public MWBaseAction {
public:
    MWGetSearchAction(int64_t lastID, std::string strKey);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    int64_t lastID() const { return lastID_; }
    const std::string& key() const { return key_; }

private:
    int64_t lastID_;
    std::string key_;
};

class MWHotWordsService : public MWWupBaseService {
public:
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getHotWords"; }
    std::string wupResponseClass() const override { return "SGetHotWordsResp"; }
};

class MWHotWordsAction : public MWBaseAction {
public:
    static constexpr const char* kHotWordsKey = "hotWordsList";
    using Words = std::vector<std::string>;

    void start() override;
    void receiveData(const MWServiceResponse& response) override;
};
