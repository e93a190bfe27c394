#pragma once
// MWRecordBgMusicAction / MWRecordBgMusicService: the list of background musics (micro-cloud JSON command
// 535, an empty request object). On success the answer replaces musics.plist whole (entries "1".."n" in the
// server's order, musics whose address does not end in ".mp3" left out), the files of musics no longer
// listed are deleted, and the delegate hears onAction(action, no data). On failure nothing on disk changes
// and the delegate hears the error (the server's login codes 11 and 12 as -30001 in
// "com.garrow.ZazizUvuzoErrorDomain").
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

inline constexpr const char* kZazizUvuzoErrorDomain = "com.garrow.ZazizUvuzoErrorDomain";

struct MWRecordBgMusicData {
    int64_t musicid = 0;
    std::optional<std::string> name;
    int64_t size = 0;
    std::optional<std::string> audiourl;
    std::optional<std::string> picurl;
};

class MWRecordBgMusicService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 535;
    int64_t theCID() override { return kCID; }
    core::Json postObject() override { return core::Json::object(); }
};

class MWRecordBgMusicAction : public MWBaseAction {
public:
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    // The musics of the current musics.plist, keys "1" to its count in order; empty without a file.
    static void getLocalMusic(std::vector<MWRecordBgMusicData>& out);
    // Deletes bgmusic/NAME and bgmusic/NAME.mp3 of every old music whose id the new list lacks.
    static void deleteOldFile(const std::vector<MWRecordBgMusicData>& listNew,
                              const std::vector<MWRecordBgMusicData>& listLocal);
    // The musics of an answer's "response"."musics", in order, without those whose address has another
    // extension than ".mp3".
    static std::vector<MWRecordBgMusicData> musicsFromReply(const core::Json& reply);
    // The property-list dictionary of a list.
    static core::Json plistFromMusics(const std::vector<MWRecordBgMusicData>& musics);

private:
    void receiveSuccess(const core::Json& reply);
    void receiveFailed(const core::Error& error);
};
