#pragma once
// The companion's scene catalogue ("getInteractiveScene" of the story servant) and its merge into the
// stored catalogue rows.
//
//   auto action = std::make_shared<MWSceneUpdateAction>(0, 1, stamp);   // backgrounds
//   action->setActionDelegate(screen);
//   action->start();
//
// The answer (an MWActionData holding std::shared_ptr<std::vector<std::shared_ptr<MWSceneData>>>) is the
// catalogue's items, marked against the installed packages (isInLocal, localStamp, needUpdate). A
// non-empty answer also queues the deletion of rows that are neither listed nor installed and the save of
// the listed ones (two jobs on the serial work queue, in that order), updates the per-kind request record
// in the settings and becomes the download manager's list of its kind. A background pull (type() 1) also
// records the time of the pull and raises "ZirudaziSkinUpdate" when the catalogue stamp changed.
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

struct MWSceneData;
struct SISResponse;

class MWSceneUpateService : public MWWupBaseService {
public:
    MWSceneUpateService(int32_t lastID, int32_t resType, uint32_t stamp);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getInteractiveScene"; }
    std::string wupResponseClass() const override { return "SISResponse"; }
    std::string wupRespond() const override { return "rsp"; }

private:
    int32_t lastID_;
    int32_t resType_;
    uint32_t stamp_;
};

class MWSceneUpdateAction : public MWBaseAction {
public:
    using Items = std::vector<std::shared_ptr<MWSceneData>>;

    MWSceneUpdateAction(int32_t lastID, int32_t resType, uint32_t stamp);
    ~MWSceneUpdateAction() override;

    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The answer list marked against the installed rows of kind t (see the class comment); queues the
    // deletion of obsolete rows.
    Items dealWithDataWithType(uint32_t t, Items original);
    void cancelAndClearDelegate();

    // 1: a background pull; 0: a screen's request.
    int32_t type() const { return type_; }
    void setType(int32_t t) { type_ = t; }
    int32_t lastID() const { return lastID_; }
    int32_t resType() const { return resType_; }
    uint32_t stamp() const { return stamp_; }

    // The settings keys of a kind ("backGround" for 1, "action" for 2) and of its catalogue stamp.
    static std::string kindKey(uint32_t kind);
    static std::string stampKey(uint32_t kind);

private:
    int32_t lastID_;
    int32_t resType_;
    uint32_t stamp_;
    int32_t type_ = 0;
};
