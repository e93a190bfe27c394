#pragma once
// MWnewRadioListAction: the radio list ("getRadios" of the story servant) of one home entry, cached in the
// foundation's data manager, and the live radio's own record (type 2) with its stream address.
//
//     auto action = std::make_shared<MWnewRadioListAction>(homeID, 0, 0, MWRadioData::kStoryListRadios);
//     action->setActionDelegate(screen);
//     action->start();   // answers with the cached MWListInfo (its result holds MWRadioData)
//
// - A negative home id is looked up first among the home entries (the first of type "radio" or 3); with no
//   entries stored a home page request runs first. No radio entry: onAction(action, error) with an empty
//   error (code 0, no domain).
// - The cache key is "<home id>_<type>". A cached list answers at once unless `visibleLen` is not 0
//   (paging), which always asks the server and appends the answer to the cached list.
// - The story-list radios (type 1) are delivered only once the live radio's record of the same home entry
//   is cached: a nested type-2 request runs first when needed, and its failure is passed on.
// - Each answer updates the radios' "new" marks in "bookFile.plist" (story-list radios only; the file is
//   rewritten for every type when it exists).
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy;
// cancel() (or the end of the action) drops the home request, the service and the nested action.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWListInfo;

// "getRadios": SGetRadiosReq {uHomeID, sComm (uLastID, uCount 99, uLC 141, ePic 0), eType}; reply "resp".
class MWnewRadioListService : public MWWupBaseService {
public:
    MWnewRadioListService(int32_t homeID, int32_t lastID, int32_t type)
        : homeID_(homeID), lastID_(lastID), type_(type) {}
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getRadios"; }
    std::string wupResponseClass() const override { return "SGetRadiosResp"; }
    std::string wupRespond() const override { return "resp"; }
    int32_t homeID() const { return homeID_; }
    int32_t lastID() const { return lastID_; }
    int32_t type() const { return type_; }

private:
    int32_t homeID_;
    int32_t lastID_;
    int32_t type_;
};

class MWnewRadioListAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    MWnewRadioListAction(int32_t homeID, int32_t visibleLen, int32_t lastID, int32_t type)
        : homeID_(homeID), len_(visibleLen), latID_(lastID), type_(type) {}
    ~MWnewRadioListAction() override;

    void start() override;
    void cancel() override;
    void receiveData(const MWServiceResponse& response) override;

    // The home page request and the nested live-radio request answer here.
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    // Sets homeID to the first radio entry's id among the home entries (unchanged when none) and answers it.
    int32_t findRadioHomeID();

    int32_t homeID() const { return homeID_; }
    int32_t len() const { return len_; }
    int32_t latID() const { return latID_; }
    int32_t type() const { return type_; }

    // "<home id>_<type>", the key of the radio list cache.
    static std::string cacheKey(int32_t homeID, int32_t type);
    // The cached list of a home entry and type, or null.
    static std::shared_ptr<MWListInfo> cachedList(int32_t homeID, int32_t type);
    // The home list's request (the home floor's), started when no home entry is stored yet; it reports to
    // the delegate it is given. The root sets it at launch (installPlayerHooks in app/shell/wiring); unset,
    // a radio list without stored home entries waits for nothing and answers nothing.
    static std::function<std::shared_ptr<MWBaseAction>()>& homeListActionMaker();

private:
    void sendListService();
    void deliver();
    void releaseHelpers();

    int32_t homeID_;
    int32_t len_;
    int32_t latID_;
    int32_t type_;
    std::shared_ptr<MWBaseAction> homeAction_;
    std::shared_ptr<MWnewRadioListAction> streamingAction_;
};
