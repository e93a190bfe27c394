#pragma once
// MWLibraryRecovery: rebuilds the local library from what the home still holds when its store was found
// damaged or lost (GWStore's recovery handler of "CDLocalStorys"), so that nothing the home holds is left
// unreachable.
//
// - Downloaded stories: every "<id>_0.mp3" / "<id>_1.mp3" (audio) and "<id>.mp4" (video) in the story folder
//   of a story that neither the downloaded folders nor the downloading one hold joins the downloaded audio or
//   videos folder, newest file first. Its information comes from the story's record written beside the files
//   when it entered the library (a line of storyInfo/stored.log in the story folder, noteStoredStories();
//   earlier builds wrote storyInfo/<id>.json, still read); a file downloaded before those records existed
//   gets its title from the MP3's ID3 tag, and the stored-story refresh (the launch's "DBIsLastest" check)
//   is asked to fetch the rest from the server. A story still in the downloading folder whose file has its
//   finished name and whose record was written (it had moved into the library, and that move was lost)
//   moves into the library.
// - Recordings: every "recorders/<name><YYYYMMddHHmmss>.mp3" that no CDRecord names gets one (converted, kept
//   locally, made at the time its name carries (recordingSavedAt), its length read from the MP3).
//
// Every opening of the library runs one of the two walks (GWStore's recovery handler), so that what a lost
// log took from an undamaged store comes back too.
//
// Thread contract: rebuild() and addMissing() run on the thread that opened the store, in its context (it
// saves there); the record functions run on any thread (the log is appended to under a lock).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MWAStory;

class MWLibraryRecovery {
public:
    MWLibraryRecovery() = delete;

    struct Rebuilt {
        size_t stories = 0; // audio and video stories that joined a downloaded folder
        size_t records = 0; // recordings given a record again
    };
    // After an opening that found the store damaged or lost: everything the home's files hold.
    static Rebuilt rebuild();
    // After an opening that found no damage, which still may have lost its last commits (a log removed, cut
    // or garbled after the process was killed: SQLite drops the commits it cannot read and opens cleanly):
    // adds back exactly what rebuild() would and no store entry names, so nothing stored gets a second entry
    // (stories by id, in the downloaded folders or still downloading; recordings by every name a record
    // gives its file, see CDRecord). It first mends what SQLite's checks cannot see: a record whose display
    // name, file name or path no longer names its recording gets them from the file's name again, and a row
    // that names no file (CDRecord::namesAFile) is removed, here and in rebuild(). Logs a line when it added
    // anything.
    static Rebuilt addMissing();
    // What the user is told after addMissing() added something (how many stories and recordings came
    // back); empty when it added nothing.
    static std::string addedBackMessage(const Rebuilt& added);

    // The stories' records beside their files, written when they enter a downloaded folder (before the save
    // that stores them there), forgotten when they leave them. The stories of one save are noted, and
    // forgotten, in one append to the records' log. Failures are logged: the record only helps a later
    // rebuild.
    static void noteStoredStories(const std::vector<const MWAStory*>& stories);
    static void noteStoredStory(const MWAStory& story);
    static void forgetStoredStories(const std::vector<int64_t>& storyIDs);
    static void forgetStoredStory(int64_t storyID);
    // Whether a record of the story is kept (in the log, or an earlier build's file).
    static bool hasStoredStoryRecord(int64_t storyID);
    // The log of the records, and the file an earlier build wrote a story's record to.
    static std::string storedStoriesLogPath();
    static std::string storyInfoPath(int64_t storyID);

    // The title (TIT2 frame) of an ID3v2 tag at the start of the file, as UTF-8; none when absent.
    static std::optional<std::string> id3Title(const std::string& path);
    // The length in seconds of an MP3 file (from its Xing/Info frame count, else from its bit rate);
    // none when no frame is found.
    static std::optional<double> mp3Duration(const std::string& path);

    // The moment a recording's file name stamp names: "YYYYMMddHHmmss" in local time, its year the date
    // formatter's week-based year (MWStoryRecorder::mp3FileName), so a stamp of the last days of December
    // may carry the next year. The calendar year is the stamp's own or the one before it, whichever gives a
    // moment that formats back to the stamp; when both do (a December date in the first week of two years
    // running), the one nearer `modified` (the file's modification time), else the stamp's own. Nothing
    // for a text that is no such stamp; a stamp that no year formats back to (an older version's) reads
    // with the calendar year.
    static std::optional<double> recordingSavedAt(const std::string& stamp,
                                                  std::optional<double> modified = std::nullopt);
};
