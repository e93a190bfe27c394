#pragma once
// MWLibraryRecovery: rebuilds the local library from what the home still holds when its store was found
// damaged or lost (GWStore's recovery handler of "CDLocalStorys"), so that nothing the home holds is left
// unreachable.
//
// - Downloaded stories: every "<id>_0.mp3" / "<id>_1.mp3" (audio) and "<id>.mp4" (video) in the story folder
//   that the downloaded folders do not hold joins the downloaded audio or videos folder, newest file first.
//   Its information comes from the story's record written beside the files when it entered the library
//   (storyInfo/<id>.json in the story folder, noteStoredStory()); a file downloaded before those records
//   existed gets its title from the MP3's ID3 tag, and the stored-story refresh (the launch's "DBIsLastest"
//   check) is asked to fetch the rest from the server.
// - Recordings: every "recorders/<name><yyyyMMddHHmmss>.mp3" without a CDRecord of that file name gets one
//   (converted, kept locally, made at the time its name carries, its length read from the MP3).
//
// Thread contract: rebuild() runs on the thread that opened the store, in its context (it saves there);
// the record functions run on any thread (each file is written whole through a rename).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class MWAStory;

class MWLibraryRecovery {
public:
    MWLibraryRecovery() = delete;

    struct Rebuilt {
        size_t stories = 0; // audio and video stories that joined a downloaded folder
        size_t records = 0; // recordings given a record again
    };
    static Rebuilt rebuild();
    // On an opening that found no damage: a record whose display name, file name or path no longer names its
    // recording (a flipped bit in a text, which SQLite's checks cannot see) gets them from the file's name
    // again; a row that names no file (CDRecord::namesAFile) is removed, here and in rebuild(). Answers 1
    // when something was mended or removed and saved, else 0.
    static size_t mendRecords();

    // The story's record beside its files, written when it enters a downloaded folder, removed when it
    // leaves them. Failures are logged: the record only helps a later rebuild.
    static void noteStoredStory(const MWAStory& story);
    static void forgetStoredStory(int64_t storyID);
    static std::string storyInfoPath(int64_t storyID);

    // The title (TIT2 frame) of an ID3v2 tag at the start of the file, as UTF-8; none when absent.
    static std::optional<std::string> id3Title(const std::string& path);
    // The length in seconds of an MP3 file (from its Xing/Info frame count, else from its bit rate);
    // none when no frame is found.
    static std::optional<double> mp3Duration(const std::string& path);
};
