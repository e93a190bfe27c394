#pragma once
// The album's data: its header (name and picture) and its stories, a page at a time, kept in the catalogue
// cache (MWDataManager) under "<album id>_<age plan id>":
//
//     auto action = std::make_shared<MWGetAlbumInfoAndStorysAction>(albumID, ageID, lastID, isVideo,
//                                                                   picURL, picVer, albumName);
//     action->setActionDelegate(screen);
//     action->start();   // may answer before it returns (cache, or the picture given)
//
// What each action delivers (MWActionData):
// - MWGetAlbumInfoAction: std::shared_ptr<MWOneBookStoryListHeaderData>;
// - MWOneAlbumStoryAction: std::shared_ptr<MWListInfo>, every story loaded so far for the key
//   (MWAStory entries) and the server's total (countInNet);
// - MWGetAlbumInfoAndStorysAction and MWCheckAlbumInfoAction: std::shared_ptr<MWCacheDictionary> with
//   "header" (the header record) and "list" (the list info).
//
// Paging: ask with lastID 0 first, then with lastID = the id of the last story held, until the stories held
// reach countInNet. Every page is appended to the cached list, so each answer is the whole list so far and
// reopening an album (lastID 0) shows every page loaded before without a request. A story's order value is
// its place in the whole album (the stories held before its page, plus its place in the page).
//
// Failures (transport, server code, a reply of the wrong shape) reach the delegate as
// onAction(action, error) and leave the caches as they were. The combined actions deliver only when both
// parts answered; one part's error cancels the other.
//
// Threads: main thread only. Ownership: create with std::make_shared; the owner keeps an action while it
// runs; an action owns its service or its child actions and releases them when they answer, fail or when
// it is destroyed. The delegate is not retained.
#include <cstdint>
#include <memory>
#include <string>

#include "app/catalogue/MWAlbumServices.h"
#include "app/catalogue/MWCatalogueCombinedAction.h"
#include "app/catalogue/MWOneBookStoryListHeaderData.h"
#include "app/protocol/transport/MWBaseAction.h"

class MWCompatibilityAction;
class MWListInfo;

// The album's header: the picture given (with a name) at once, else the cached header, else "getAlbum".
class MWGetAlbumInfoAction : public MWBaseAction {
public:
    MWGetAlbumInfoAction(uint32_t albumID, uint32_t ageID, bool isVideo, std::string picURL, uint32_t picVer,
                         std::string albumName);
    ~MWGetAlbumInfoAction() override;

    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    uint32_t albumID() const { return albumID_; }
    uint32_t ageID() const { return ageID_; }
    const std::string& keyString() const { return keyString_; }

private:
    uint32_t albumID_;
    uint32_t ageID_;
    bool isVideo_;
    std::string picURL_;
    uint32_t picVer_;
    std::string keyString_;
    std::string albumName_;
};

// The album's stories: the cached list for a first page when it holds any, else "getAlbumStorys".
class MWOneAlbumStoryAction : public MWBaseAction {
public:
    MWOneAlbumStoryAction(uint32_t albumID, uint32_t lastID, std::string albumName, uint32_t ageID,
                          bool isVideo);
    ~MWOneAlbumStoryAction() override;

    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    uint32_t albumID() const { return albumID_; }
    uint32_t lastID() const { return lastID_; }
    uint32_t ageID() const { return ageID_; }
    const std::string& keyString() const { return keyString_; }

private:
    uint32_t ageID_;
    uint32_t albumID_;
    uint32_t lastID_;
    std::string keyString_;
    std::string albumName_;
    bool isVideo_;
};

// Both of the above; delivers {"header", "list"} once both answered.
class MWGetAlbumInfoAndStorysAction
    : public MWCatalogueCombinedAction<MWOneAlbumStoryAction, MWGetAlbumInfoAction> {
public:
    MWGetAlbumInfoAndStorysAction(uint32_t albumID, uint32_t ageID, uint32_t lastID, bool isVideo,
                                  std::string picURL, uint32_t picVer, std::string albumName);
    ~MWGetAlbumInfoAndStorysAction() override;

    // Nothing while a load is under way.
    void start() override;
    // The failed part is kept (a later start does nothing); the other one is dropped.
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    using MWCatalogueCombinedAction::onAction;

    uint32_t albumID() const { return albumID_; }
    uint32_t ageID() const { return ageID_; }
    uint32_t lastID() const { return lastID_; }

private:
    uint32_t albumID_;
    uint32_t ageID_;
    bool isVideo_;
    std::string picURL_;
    uint32_t picVer_;
    std::string albumName_;
    uint32_t lastID_;
};

// The album of one story. With an age plan: the combined action under that plan. Without one (0): the
// story is looked up first ("compatibility"); the found story's album id (and, when the action holds an
// album name, the server's album name) are used, and the album is loaded under the all-ages plan. A story
// the server does not know leaves the album id as given.
class MWCheckAlbumInfoAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    MWCheckAlbumInfoAction(uint32_t albumID, uint32_t ageID, uint32_t lastID, bool isVideo,
                           std::string picURL, uint32_t picVer, std::string albumName, uint32_t storyID);
    ~MWCheckAlbumInfoAction() override;

    void start() override;
    void cancel() override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    uint32_t albumID() const { return albumID_; }
    const std::string& albumName() const { return albumName_; }
    const std::shared_ptr<MWCompatibilityAction>& oneAction() const { return oneAction_; }
    const std::shared_ptr<MWGetAlbumInfoAndStorysAction>& twoAction() const { return twoAction_; }

private:
    void startAlbum(uint32_t ageID);

    uint32_t albumID_;
    uint32_t ageID_;
    bool isVideo_;
    std::string picURL_;
    uint32_t picVer_;
    std::string albumName_;
    uint32_t lastID_;
    uint32_t storyID_;
    std::shared_ptr<MWCompatibilityAction> oneAction_;
    std::shared_ptr<MWGetAlbumInfoAndStorysAction> twoAction_;
};
