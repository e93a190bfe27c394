/*
 * Turns texts into spoken MP3s with timed lyrics by running an external speech program once per
 * sentence and joining the samples. generate() picks the texts, has speak() obtain their speech,
 * then calls place() for each one and records it in the catalogue. speak() looks in the cache
 * first and shares the misses among threads that call synthesise() and writeCache(). place()
 * derives the cache key again to link to the cached MP3, so it needs the same settings that
 * speak() was given. Failures come back as error values, and the first one ends the generation.
 */
#include "testing/content-server/SpokenStories.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "testing/content-server/LyricFiles.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/StoryTexts.h"

extern char** environ;

namespace content_server {

namespace {

namespace fs = std::filesystem;

// Every failure raised here carries the same code, so callers can tell them apart only by the
// message.
core::Error speechError(const std::string& message) {
    return core::Error{"content_server.speech", 1, message};
}

// Runs `argv` with standard input and error on /dev/null and answers what it wrote on standard output, or
// nothing when it could not start or did not exit with 0.
std::optional<std::string> runProgram(const std::vector<std::string>& argv) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of programs that other worker threads start at the
    // same moment. A stray copy of the write end would hold back the end of file that the read
    // loop waits for. The dup2 action below gives the child a standard output without that flag.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pointers refer to the strings of `argv`, which must stay alive and unchanged until the
    // spawn returns. The list ends with a null pointer, as exec requires, and `argv` needs at
    // least the program name.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading, or read() would never report the end
    // of the stream.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string bytes;
    char buf[65536];
    // The output is drained before waitpid(): a child with more to write than the pipe holds would
    // block, and waiting for it first would deadlock. An interrupted read is tried again.
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output from a program that was killed or exited with another status is thrown away, even if
    // bytes had arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return bytes;
}

// Reads four bytes, lowest first; the caller must make sure that at + 3 is inside `b`. The casts
// through unsigned char stop bytes from 0x80 up from being sign-extended into the higher bits. For
// example, 22 56 00 00 in hex gives 0x5622, which is 22050.
uint32_t le32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// A sampleRate of 0 means that no format chunk has been read yet; readWav() relies on this for its
// final check.
struct Pcm {
    int sampleRate = 0;
    std::vector<short> samples;
};

// The samples of a 16-bit mono WAV. Written to a pipe, the data chunk's length is a placeholder, so the
// data runs to the end of the bytes.
core::Result<Pcm> readWav(std::string_view wav) {
    if (wav.size() < 12 || wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE") {
        return speechError("not a WAV stream");
    }
    Pcm pcm;
    size_t at = 12;
    // Walks the chunks, each an id of four bytes, a size of four bytes and a body; unknown ids are
    // skipped. The condition guarantees that a whole chunk header can be read.
    while (at + 8 <= wav.size()) {
        const std::string_view id = wav.substr(at, 4);
        const uint32_t size = le32(wav, at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            // The fields read below lie within the first 16 bytes of the body, so both the
            // declared size and the bytes really present have to cover them.
            if (size < 16 || body + 16 > wav.size()) return speechError("short WAV format chunk");
            const auto channels = static_cast<unsigned char>(wav[body + 2]);
            const auto bits = static_cast<unsigned char>(wav[body + 14]);
            if (channels != 1 || bits != 16) return speechError("WAV is not 16-bit mono");
            pcm.sampleRate = static_cast<int>(le32(wav, body + 4));
        } else if (id == "data") {
            const size_t available = wav.size() - body;
            // Takes the smaller of the declared and the available length, which copes with a
            // placeholder larger than the stream. Clearing the lowest bit drops half a sample at
            // the end: 101 available bytes become 100, or 50 samples.
            const size_t length = std::min<size_t>(size, available) & ~size_t{1};
            pcm.samples.resize(length / 2);
            std::memcpy(pcm.samples.data(), wav.data() + body, length);
            // Nothing after the data is looked at, so the format chunk has to come before it;
            // otherwise the rate is still 0 and the stream is refused below.
            break;
        }
        // RIFF chunks start at even offsets, so a body of odd size is followed by one padding byte
        // that its size does not count.
        at = body + size + (size & 1);
    }
    if (pcm.sampleRate <= 0) return speechError("WAV without a format");
    return pcm;
}

std::string lrcTime(double seconds) {
    // Rounds down, so a line is never stamped later than its sentence starts. For example, 75.508
    // s gives 7550 hundredths, which prints as [01:15.50].
    const auto hundredths = static_cast<long>(std::floor(seconds * 100));
    char text[32];
    std::snprintf(text, sizeof text, "[%02ld:%02ld.%02ld]", hundredths / 6000, hundredths / 100 % 60,
                  hundredths % 100);
    return text;
}

// Covers what shapes the audio: generator version, voice, speed, bit rate, title (it goes into the
// MP3) and text. The narrator appears only in the LRC and is left out. The program is left out
// too, so changing only that still finds the old entries. The line breaks keep neighbouring
// numbers apart, so 140 and 32 cannot read the same as 1403 and 2.
std::string cacheKey(const StoryText& text, const SpokenStories::Settings& settings) {
    return core::digest::sha1Hex(std::to_string(SpokenStories::kGeneratorVersion) + "\n" + settings.voice +
                                 "\n" + std::to_string(settings.wordsPerMinute) + "\n" +
                                 std::to_string(settings.kbps) + "\n" + text.title + "\n" + text.text);
}

// The cached speech of a key, when both of its files are there and read.
std::optional<SpokenStories::Speech> readCache(const fs::path& dir, const std::string& key) {
    if (dir.empty()) return std::nullopt;
    auto mp3 = core::files::readAll((dir / (key + ".mp3")).string());
    auto meta = core::files::readAll((dir / (key + ".json")).string());
    if (!mp3 || !meta) return std::nullopt;
    // Parsing without exceptions turns broken JSON into a value that is no object. Like a missing
    // file or field, that counts as a miss, and the text is synthesised again.
    const core::Json json = core::Json::parse(*meta, nullptr, false);
    if (!json.is_object() || !json.contains("seconds") || !json.contains("starts")) return std::nullopt;
    SpokenStories::Speech speech;
    speech.mp3 = std::move(*mp3);
    speech.seconds = json.value("seconds", 0.0);
    for (const auto& s : json["starts"])
        if (s.is_number()) speech.sentenceStarts.push_back(s.get<double>());
    return speech;
}

core::Status writeCache(const fs::path& dir, const std::string& key, const SpokenStories::Speech& speech) {
    // Without a cache folder there is nothing to store, and that is a success, so speak() need not
    // treat the case separately.
    if (dir.empty()) return core::Status::success();
    if (!core::files::createFolders(dir.string())) return speechError("cannot create " + dir.string());
    const core::Json meta = {{"seconds", speech.seconds}, {"starts", speech.sentenceStarts}};
    // The MP3 first: a cache entry counts only once its description is there.
    if (auto s = core::files::writeAtomically((dir / (key + ".mp3")).string(), speech.mp3); !s) return s;
    return core::files::writeAtomically((dir / (key + ".json")).string(), meta.dump() + "\n");
}

// Writes a data-folder file through a temporary name. Unlike the cache, the data folder is made again
// whenever "catalogue.json" (written last) is missing, so it needs no flush to the disk; the flushes of
// a hundred files were most of the time of a generation from the cache.
core::Status writeDataFile(const fs::path& path, std::string_view bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the check brings out write errors that would otherwise stay hidden in
        // the stream's buffer until it closes. The enclosing block closes the file before the
        // rename.
        out.flush();
        if (!out) return speechError("cannot write " + tmp.string());
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) return speechError("cannot rename " + tmp.string());
    return core::Status::success();
}

// The story's MP3 in the data folder: a link to the cache's file when it has one (the cache's files are
// only ever replaced by a rename, never changed in place), the bytes otherwise.
core::Status placeAudio(const fs::path& cached, const fs::path& path, std::string_view mp3) {
    std::error_code ec;
    // The size comparison makes sure that the cached file matches the speech in hand; a missing
    // file sets `ec` and leads to the plain write.
    if (!cached.empty() && fs::file_size(cached, ec) == mp3.size() && !ec) {
        fs::path tmp = path;
        tmp += ".tmp";
        // A hard link cannot be created over an existing name, so a temporary file left by an
        // earlier run has to go first. Linking also fails across file systems, and then the bytes
        // are written instead.
        fs::remove(tmp, ec);
        fs::create_hard_link(cached, tmp, ec);
        if (!ec) {
            fs::rename(tmp, path, ec);
            if (!ec) return core::Status::success();
        }
    }
    return writeDataFile(path, mp3);
}

} // namespace

bool SpokenStories::available(const Settings& settings) {
    return runProgram({settings.program, "--version"}).has_value();
}

core::Result<SpokenStories::Speech> SpokenStories::synthesise(const std::vector<std::string>& sentences,
                                                              const std::string& title,
                                                              const Settings& settings) {
    if (sentences.empty()) return speechError("nothing to say");
    Speech speech;
    std::vector<short> all;
    int sampleRate = 0;
    for (const auto& sentence : sentences) {
        // The sentence is passed as a single argument with no shell in between, so its quotes and
        // spaces reach the program unchanged.
        auto wav = runProgram({settings.program, "-v", settings.voice, "-s",
                               std::to_string(settings.wordsPerMinute), "--stdout", sentence});
        if (!wav) return speechError(settings.program + " failed on \"" + sentence + "\"");
        auto pcm = readWav(*wav);
        if (!pcm.ok()) return pcm.error();
        if (sampleRate == 0) sampleRate = pcm->sampleRate;
        // The samples are joined without resampling, so one rate has to hold for the whole text;
        // the first sentence sets it.
        if (pcm->sampleRate != sampleRate) return speechError("sample rate changed between sentences");
        // Taken before the sentence's samples are appended, so it is the length of everything said
        // earlier. At 22050 Hz, a first sentence of 44100 samples puts the second one at 2.0 s.
        speech.sentenceStarts.push_back(static_cast<double>(all.size()) / sampleRate);
        all.insert(all.end(), pcm->samples.begin(), pcm->samples.end());
    }
    if (all.empty()) return speechError("the speech is empty");
    speech.seconds = static_cast<double>(all.size()) / sampleRate;
    auto mp3 = SampleData::encodeMp3(all, sampleRate, settings.kbps, title);
    if (!mp3.ok()) return mp3.error();
    speech.mp3 = std::move(mp3.value());
    return speech;
}

std::string SpokenStories::lrc(const std::string& title, const std::string& narrator,
                               const std::vector<std::string>& sentences, const std::vector<double>& starts) {
    std::string text = "[ti:" + title + "]\n[ar:" + narrator + "]\n";
    // Stops at the shorter of the two lists, so a sentence without a start time gets no line.
    for (size_t i = 0; i < sentences.size() && i < starts.size(); ++i)
        text += lrcTime(starts[i]) + sentences[i] + "\n";
    return text;
}

core::Result<std::vector<SpokenStories::Speech>> SpokenStories::speak(std::span<const StoryText> texts,
                                                                      const Settings& settings,
                                                                      const std::string& what,
                                                                      std::ostream& progress) {
    const fs::path cache(settings.cacheDir);
    // One slot per text, so results land in input order whichever worker finishes first; an empty
    // slot is a text still to be synthesised.
    std::vector<std::optional<Speech>> spoken(texts.size());
    std::vector<size_t> missing;
    for (size_t n = 0; n < texts.size(); ++n) {
        spoken[n] = readCache(cache, cacheKey(texts[n], settings));
        if (!spoken[n]) missing.push_back(n);
    }
    if (!missing.empty()) {
        progress << "content server: reading " << missing.size() << " " << what
                 << " aloud with espeak-ng (once; later starts use the cache"
                 << (settings.cacheDir.empty() ? "" : " in " + settings.cacheDir) << ")" << std::endl;
    }
    std::mutex mutex; // guards `progress`, `failure` and `done`
    std::optional<core::Error> failure;
    size_t done = 0;
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each position in `missing` to exactly one worker. Slow and
        // short texts balance out, because a worker takes the next one as soon as it is free.
        for (size_t k = next++; k < missing.size(); k = next++) {
            const size_t n = missing[k];
            const StoryText& text = texts[n];
            auto speech = synthesise(StoryTexts::sentences(text.text), text.title, settings);
            core::Status cached = core::Status::success();
            if (speech.ok()) cached = writeCache(cache, cacheKey(text, settings), speech.value());
            // Taken only after the synthesis and the cache write, so the slow work runs in
            // parallel and just the bookkeeping is serialised.
            std::lock_guard lock(mutex);
            if (!speech.ok() || !cached) {
                // Only the first failure is kept, and a failed cache write counts as one. The
                // workers carry on with the remaining texts, whose speech still goes into the
                // cache for the next run.
                if (!failure) failure = speech.ok() ? cached.error() : speech.error();
                continue;
            }
            ++done;
            progress << "  [" << done << "/" << missing.size() << "] " << text.title << " ("
                     << static_cast<int>(std::lround(speech->seconds)) << " s)" << std::endl;
            spoken[n] = std::move(speech.value());
        }
    };
    unsigned workers = settings.workers != 0 ? settings.workers : std::thread::hardware_concurrency();
    // hardware_concurrency() may answer 0, hence the lower bound of 1. The upper bound is the
    // number of missing texts, raised to 1 because clamp needs its bounds in order: 8 workers for
    // 3 texts become 3.
    workers = std::clamp<unsigned>(workers, 1, static_cast<unsigned>(std::max<size_t>(missing.size(), 1)));
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers && !missing.empty(); ++i)
        threads.emplace_back(work);
    // The calling thread is a worker as well, which is why the loop above starts at 1; with
    // nothing missing this returns at once.
    work();
    for (auto& t : threads)
        t.join();
    // With all threads joined, `failure` can be read without the lock. When it is empty, every
    // slot has been filled, so the dereference below holds.
    if (failure) return *failure;
    std::vector<Speech> out;
    out.reserve(spoken.size());
    for (auto& s : spoken)
        out.push_back(std::move(*s));
    return out;
}

core::Status SpokenStories::place(const std::string& dir, const StoryText& text, const Speech& speech,
                                  const Settings& settings, const std::string& audio,
                                  const std::string& lyrics, bool gb18030) {
    const fs::path root(dir);
    const fs::path cache(settings.cacheDir);
    if (!audio.empty()) {
        if (!core::files::createFolders((root / audio).parent_path().string())) {
            return speechError("cannot create the audio folder in " + dir);
        }
        // An empty path tells placeAudio() that there is no cached file to link to.
        const fs::path cached = cache.empty() ? fs::path() : cache / (cacheKey(text, settings) + ".mp3");
        if (auto s = placeAudio(cached, root / audio, speech.mp3); !s) return s;
    }
    if (lyrics.empty()) return core::Status::success();
    if (!core::files::createFolders((root / lyrics).parent_path().string())) {
        return speechError("cannot create the lyric folder in " + dir);
    }
    // Splitting the text again gives the same sentences that speak() timed, so each one lines up
    // with its entry in sentenceStarts.
    std::string lrcText =
        lrc(text.title, text.narrator, StoryTexts::sentences(text.text), speech.sentenceStarts);
    // The conversion covers the finished LRC, tags included, so the title and narrator are in the
    // same encoding as the lines.
    if (gb18030) {
        auto converted = LyricFiles::toGb18030(lrcText);
        if (!converted.ok()) return converted.error();
        lrcText = std::move(converted.value());
    }
    return writeDataFile(root / lyrics, lrcText);
}

core::Status SpokenStories::generate(const std::string& dir, const Settings& settings, core::Json& catalogue,
                                     std::ostream& progress) {
    const auto texts = StoryTexts::all();
    std::vector<size_t> chosen = settings.only;
    if (chosen.empty()) {
        for (size_t i = 0; i < texts.size(); ++i)
            chosen.push_back(i);
    }
    // Runs after the empty list has been expanded to all texts: a selection made up only of
    // indexes out of range therefore speaks nothing rather than everything.
    std::erase_if(chosen, [&](size_t i) { return i >= texts.size(); });
    std::vector<StoryText> picked;
    for (size_t index : chosen)
        picked.push_back(texts[index]);
    auto spoken = speak(picked, settings, "sample stories", progress);
    if (!spoken.ok()) return spoken.error();

    // Set only once all the speech is there, so a failure in speak() leaves the catalogue
    // untouched. A failure in place() leaves the records added up to then.
    catalogue["spoken"] = core::Json::array();
    for (size_t n = 0; n < chosen.size(); ++n) {
        const size_t index = chosen[n];
        const StoryText& text = texts[index];
        const Speech& speech = spoken.value()[n];
        // Built from the text's index, not its position in the selection, so a text keeps its id
        // whichever others are chosen: index 45 is always 1146.
        const int id = kFirstSpokenStory + static_cast<int>(index);
        const std::string audio = "audio/" + std::to_string(id) + ".mp3";
        const std::string lyricPath = LyricFiles::lyricPath(id);
        // Also follows the index, so indexes 2, 5, 8 and so on get GB 18030 in any selection, and
        // the catalogue record names the encoding used.
        const bool gb18030 = index % 3 == 2;
        if (auto s = place(dir, text, speech, settings, audio, lyricPath, gb18030); !s) return s;
        catalogue["spoken"].push_back({{"id", id},
                                       {"name", text.title},
                                       {"kind", text.kind == StoryText::Kind::Story ? "story" : "rhyme"},
                                       {"narrator", text.narrator},
                                       {"audio", audio},
                                       {"lrc", lyricPath},
                                       {"lrcEncoding", gb18030 ? "GB18030" : "UTF-8"},
                                       {"lrcVer", LyricFiles::kVersion},
                                       {"duration", static_cast<int>(std::floor(speech.seconds))},
                                       {"size", speech.mp3.size()},
                                       {"picture", "story_" + std::to_string(id)}});
    }
    return core::Status::success();
}

} // namespace content_server
