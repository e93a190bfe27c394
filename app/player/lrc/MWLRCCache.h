#pragma once
// MWLRCCache: fetched lyrics kept as received, one file per story in Library/Caches/lrcTempDic/<id>.lrc.
// Keyed by story id only: a changed lyric address of the same story still reads the cached file. The
// cache-cleaning screen and the download engine empty the folder.
//
// Thread contract: any thread (each call is a file read or an atomic file write); a write that fails is
// silent.
#include <memory>
#include <optional>
#include <string>

class MWAStory;

class MWLRCCache {
public:
    void setStory(std::shared_ptr<MWAStory> story) { story_ = std::move(story); }
    const std::shared_ptr<MWAStory>& story() const { return story_; }

    // The cached text of the story (decoded as MWLRCManager::decodeLyricBytes does), or nullopt when there
    // is no story, no readable file or no text. `url` is not used.
    std::optional<std::string> lrcByURL(const std::string& url) const;
    // Writes the bytes to the story's cache file atomically (creating the folder). `url` is not used.
    void saveLRC(const std::string& bytes, const std::string& url) const;

    // The story's cache file: "<caches>/lrcTempDic/<story id>.lrc".
    static std::string cachePath(const MWAStory& story);
    static std::string cacheFolder();

private:
    std::shared_ptr<MWAStory> story_;
};
