#pragma once
// The photo wall's actions. Each serves one request at a time, reports once, and is released by its owner
// after it reported; releasing an action cancels its request.
//
// - MWPhotoWallGetListAction: the signed-in user's list. On success the local mirror is replaced (rows and
//   files) on the serial work queue, the downloader starts, then the delegate hears the reply and
//   MWPhotoWallGetListNotification is posted with userInfo() + "GetList" 0. On failure the mirror stays,
//   the delegate hears the error and the post carries "GetList" = the error's code.
// - MWPhotoWallGetOtherListAction: another user's list, answered to the delegate as a
//   std::vector<MWPhotoData> in the server's order (never stored, no post).
// - MWPhotoWallDeletePhotoAction: deletes one photo; on code 0 the row and its two files go (on the work
//   queue) before the report. Posts MWPhotoWallDeletePhotoActionNotification {"ret": code}.
// - MWPhotoWallSetDefaultAction: makes one photo the cover; changes nothing locally. Posts
//   MWPhotoWallSetDefaultActionNotification {"ret": code}.
//
// Codes of delete and set cover are the server's "ret" (0, 5 last photo, 3 not allowed, ...) or -1 after a
// transport failure. Every post names its action (see MWPhotoWallNotifications.h).
//
// Threads: main thread only. Ownership: create with std::make_shared.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/account/photowall/MWPhotoData.h"
#include "app/protocol/transport/MWBaseAction.h"

class MWPhotoWallGetListAction : public MWBaseAction {
public:
    // Holds the caller's keys ("PreOP", "Delete", "Upload", "SetDefault") added before start().
    core::Json& userInfo() { return userInfo_; }
    // Sends the list request unless one of this action is running.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    // Replaces every stored row with the entries of a list reply ("response"."photos"), removing the photo
    // folder; the entry at position p of N gets index N - p. Runs on the calling thread's context (the
    // action calls it on the work queue).
    static void replaceStoredPhotos(const core::Json& reply);

private:
    core::Json userInfo_ = core::Json::object();
};

class MWPhotoWallGetOtherListAction : public MWBaseAction {
public:
    explicit MWPhotoWallGetOtherListAction(int64_t userID) : userID_(userID) {}
    int64_t userID() const { return userID_; }
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    // The entries of a list reply in the server's order ("state" is not read).
    static std::vector<MWPhotoData> photosOfReply(const core::Json& reply);

private:
    int64_t userID_;
};

class MWPhotoWallDeletePhotoAction : public MWBaseAction {
public:
    explicit MWPhotoWallDeletePhotoAction(uint32_t photoID) : photoID_(photoID) {}
    uint32_t photoID() const { return photoID_; }
    void start() override;
    // Drops the delegate and cancels the request.
    void cancel() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    uint32_t photoID_;
};

class MWPhotoWallSetDefaultAction : public MWBaseAction {
public:
    explicit MWPhotoWallSetDefaultAction(uint32_t photoID) : photoID_(photoID) {}
    uint32_t photoID() const { return photoID_; }
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    uint32_t photoID_;
};

// The code of a delete or set-cover reply: "ret" of the reply, or of the server reply nested under "ret"
// for a failure; -1 when there is no number (a transport failure).
int64_t MWPhotoWallReplyCode(const MWServiceResponse& response);
