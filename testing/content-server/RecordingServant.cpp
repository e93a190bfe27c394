#include "testing/content-server/RecordingServant.h"

#include <filesystem>

#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/SampleData.h"

namespace content_server {

core::Status RecordingServant::generate(const std::string& dir) {
    const std::filesystem::path folder = std::filesystem::path(dir) / "bgmusic";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (auto s = SampleData::encodeTones((folder / "forest.mp3").string(), 3.0, {392, 440, 494}, "森林",
                                         22050, 32);
        !s) {
        return s;
    }
    return SampleData::encodeTones((folder / "river.mp3").string(), 2.0, {262, 330}, "小河", 8000, 16);
}

RecordingServant& RecordingServant::shared() {
    static auto* servant = new RecordingServant;
    return *servant;
}

void RecordingServant::reset() {
    std::lock_guard lock(mutex_);
    musics_.reset();
    failCode_ = 0;
}

void RecordingServant::setMusics(std::optional<core::Json> musics) {
    std::lock_guard lock(mutex_);
    musics_ = std::move(musics);
}

void RecordingServant::setFailCode(int64_t code) {
    std::lock_guard lock(mutex_);
    failCode_ = code;
}

core::Json RecordingServant::sampleMusics() {
    return core::Json::array({
        {{"id", kForestID},
         {"name", "森林"},
         {"size", 0},
         {"audiourl", "bgmusic/forest.mp3"},
         {"picurl", ""}},
        {{"id", kRiverID}, {"name", "小河"}, {"size", 0}, {"audiourl", "bgmusic/river.mp3"}, {"picurl", ""}},
        {{"id", kPianoID}, {"name", "钢琴"}, {"size", 0}, {"audiourl", "bgmusic/piano.m4a"}, {"picurl", ""}},
    });
}

core::Json RecordingServant::reply(const std::string& baseUrl) const {
    std::lock_guard lock(mutex_);
    if (failCode_ != 0) return core::Json{{"ret", failCode_}};
    core::Json musics = musics_ ? *musics_ : sampleMusics();
    for (auto& music : musics) {
        if (!music.is_object() || !music.contains("audiourl") || !music["audiourl"].is_string()) continue;
        const std::string address = music["audiourl"].get<std::string>();
        if (address.rfind("bgmusic/", 0) == 0) music["audiourl"] = baseUrl + "/" + address;
    }
    return core::Json{{"ret", 0}, {"response", {{"musics", musics}}}};
}

void RecordingServant::install(ProtocolDispatch& dispatch, ContentServer& server) {
    shared().reset();
    ContentServer* host = &server;
    dispatch.handleCommand(kMusicListCID, [host](const core::Json& envelope) {
        if (!envelope.contains("request") || !envelope["request"].is_object()) return core::Json{{"ret", 1}};
        return shared().reply(host->baseUrl());
    });
}

} // namespace content_server
