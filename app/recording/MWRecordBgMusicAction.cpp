#include "app/recording/MWRecordBgMusicAction.h"

#include <string_view>

#include "app/foundation/MWDictionaryActionData.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/core/ThreadChecker.h"

namespace {

bool endsWithMp3(std::string_view address) {
    constexpr std::string_view suffix = ".mp3";
    return address.size() >= suffix.size() && address.substr(address.size() - suffix.size()) == suffix;
}

} // namespace

void MWRecordBgMusicAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWRecordBgMusicService>());
}

void MWRecordBgMusicAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (response.kError) {
        receiveFailed(*response.kError);
    } else {
        receiveSuccess(response.reply);
    }
}

std::vector<MWRecordBgMusicData> MWRecordBgMusicAction::musicsFromReply(const core::Json& reply) {
    std::vector<MWRecordBgMusicData> musics;
    const core::Json* response = MWDictionaryActionData::dictionaryForKey(reply, "response");
    const core::Json* list = response ? MWDictionaryActionData::arrayForKey(*response, "musics") : nullptr;
    if (!list) return musics;
    for (const auto& item : *list) {
        if (!item.is_object()) continue;
        MWRecordBgMusicData music;
        music.musicid = MWDictionaryActionData::integerForKey(item, "id");
        music.name = MWDictionaryActionData::stringForKey(item, "name");
        music.size = MWDictionaryActionData::integerForKey(item, "size");
        music.audiourl = MWDictionaryActionData::stringForKey(item, "audiourl");
        music.picurl = MWDictionaryActionData::stringForKey(item, "picurl");
        if (!music.audiourl || endsWithMp3(*music.audiourl)) musics.push_back(std::move(music));
    }
    return musics;
}

core::Json MWRecordBgMusicAction::plistFromMusics(const std::vector<MWRecordBgMusicData>& musics) {
    core::Json dict = core::Json::object();
    for (size_t i = 0; i < musics.size(); ++i) {
        const auto& music = musics[i];
        core::Json entry = {{"id", music.musicid}, {"size", music.size}};
        if (music.name) entry["name"] = *music.name;
        if (music.audiourl) entry["audiourl"] = *music.audiourl;
        if (music.picurl) entry["picurl"] = *music.picurl;
        dict[std::to_string(i + 1)] = std::move(entry);
    }
    return dict;
}

void MWRecordBgMusicAction::getLocalMusic(std::vector<MWRecordBgMusicData>& out) {
    const auto list = core::PropertyList::read(MWRecordBgMusicManager::musicsPlistPath());
    if (!list || !list->is_object()) return;
    for (size_t i = 1; i <= list->size(); ++i) {
        const core::Json* item = MWDictionaryActionData::dictionaryForKey(*list, std::to_string(i));
        if (!item) continue;
        MWRecordBgMusicData music;
        music.musicid = MWDictionaryActionData::integerForKey(*item, "id");
        music.name = MWDictionaryActionData::stringForKey(*item, "name");
        music.size = MWDictionaryActionData::integerForKey(*item, "size");
        music.audiourl = MWDictionaryActionData::stringForKey(*item, "audiourl");
        music.picurl = MWDictionaryActionData::stringForKey(*item, "picurl");
        out.push_back(std::move(music));
    }
}

void MWRecordBgMusicAction::deleteOldFile(const std::vector<MWRecordBgMusicData>& listNew,
                                          const std::vector<MWRecordBgMusicData>& listLocal) {
    const std::string folder = MWRecordBgMusicManager::bgMusicFolder();
    for (const auto& old : listLocal) {
        bool kept = false;
        for (const auto& music : listNew)
            kept = kept || music.musicid == old.musicid;
        // A name that is not one safe file name never had files and never becomes a path to delete.
        if (kept || !old.name || !core::files::isSafeName(*old.name)) continue;
        for (const std::string& path : {folder + "/" + *old.name, folder + "/" + *old.name + ".mp3"}) {
            if (core::files::exists(path)) core::files::remove(path);
        }
    }
}

void MWRecordBgMusicAction::receiveSuccess(const core::Json& reply) {
    const auto musics = musicsFromReply(reply);
    std::vector<MWRecordBgMusicData> local;
    getLocalMusic(local);
    deleteOldFile(musics, local);
    const std::string folder = MWRecordBgMusicManager::bgMusicFolder();
    if (!core::files::isDirectory(folder)) core::files::createFolders(folder);
    (void)core::PropertyList::write(MWRecordBgMusicManager::musicsPlistPath(), plistFromMusics(musics));
    reportData(MWActionData());
}

void MWRecordBgMusicAction::receiveFailed(const core::Error& error) {
    if (error.code == 11 || error.code == 12) {
        reportError(core::Error{kZazizUvuzoErrorDomain, -30001, error.message});
    } else {
        reportError(error);
    }
}
