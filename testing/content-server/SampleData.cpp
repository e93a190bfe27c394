/*
 * Fills a data folder with sample stories, their sealed copies, pictures, lyrics and, when speech
 * is asked for, spoken audio and videos, then describes it all in catalogue.json. One Json
 * catalogue travels through generate(): later steps read what earlier ones put there, so their
 * order matters. Pictures are only queued on a shared cover batch along the way and drawn together
 * near the end. Tones go from encodeTones through encodeMp3 to an atomic write, and sealStory
 * turns the finished mp3 into its enciphered forms. The catalogue is written last, so its presence
 * marks a finished folder, which generateIfIncomplete relies on.
 */
#include "testing/content-server/SampleData.h"

#include <cairo.h>
#include <lame.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <set>

#include "platform/core/Json.h"
#include "testing/content-server/AgeServant.h"
#include "testing/content-server/CommunitySamples.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/CourseCatalogue.h"
#include "testing/content-server/CoverArt.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/LyricFiles.h"
#include "testing/content-server/RadioServant.h"
#include "testing/content-server/RecordingServant.h"
#include "testing/content-server/StoryTexts.h"
#include "testing/content-server/StoryVideos.h"

namespace content_server {
namespace {

namespace fs = std::filesystem;

// Errors made here share one domain and code, so only the message tells them apart. The result
// converts to either a Status or a Result, which lets both kinds of function return it directly.
core::Error sampleError(const std::string& message) {
    return core::Error{"content_server", 1, message};
}

core::Status writeAtomically(const fs::path& path, const std::string& bytes) {
    // The temporary file lies beside its target, so the rename stays within one file system and a
    // reader finds either the old file or the complete new one.
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes might otherwise reach the disk only when the stream closes, after the
        // check below, and a full disk would go unnoticed. The enclosing block closes the file
        // before it is renamed.
        out.flush();
        if (!out) {
            return sampleError("cannot write " + tmp.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        return sampleError("cannot rename " + tmp.string());
    }
    return core::Status::success();
}

// A small sample story: its id, its album and, without speech, the tones it plays; its title, words and
// narrator are StoryTexts::samples()' entry of the same place.
struct SampleStory {
    int id;
    int albumId;
    // Frequencies in hertz, played one after another for equal shares of the track.
    std::vector<double> tones;
};

// The ids a newcomer tries first (the app's `catalogue` command prints them): per age its first
// categories, the big albums and each category's first album, a few stories, the courses and contests.
core::Json guide(const core::Json& catalogue) {
    const LibraryCatalogue& library = LibraryCatalogue::shared();
    core::Json categories = core::Json::array(), albums = core::Json::array(), stories = core::Json::array();
    for (uint32_t age : LibraryCatalogue::kAgeIDs) {
        const auto ofAge = library.categoriesOfAge(age);
        for (size_t i = 0; i < ofAge.size() && i < 3; ++i)
            categories.push_back({{"id", ofAge[i]->id}, {"age", age}, {"name", ofAge[i]->name}});
    }
    // Albums are taken from the first age only, while the categories above come from every age.
    for (const auto* c : library.categoriesOfAge(LibraryCatalogue::kAgeIDs[0])) {
        if (albums.size() >= 8) break;
        for (const auto* a : library.albumsOfCategory(c->id)) {
            albums.push_back({{"id", a->id}, {"name", a->name}, {"stories", a->storyCount}});
            // The first category gives up to three albums and each later one a single album. With
            // enough of them that is 3 + 1 + 1 + 1 + 1 + 1, and the limit of eight is reached at
            // the sixth category.
            if (c->id != library.categoriesOfAge(LibraryCatalogue::kAgeIDs[0]).front()->id ||
                albums.size() >= 3)
                break;
        }
    }
    for (const auto& s : library.storiesOfAlbum(LibraryCatalogue::kLargestAlbumID).first(3))
        stories.push_back({{"id", s.id}, {"name", s.name}, {"album", s.albumID}});
    for (const auto& s : catalogue.value("stories", core::Json::array()))
        stories.push_back(
            {{"id", s.value("id", 0)}, {"name", s.value("name", "")}, {"album", s.value("albumId", 0)}});
    core::Json courses = core::Json::array();
    for (const auto& c : catalogue.value("courses", core::Json::array())) {
        if (courses.size() >= 4) break;
        courses.push_back(
            {{"id", c.value("id", 0)}, {"name", c.value("name", "")}, {"home", c.value("homeId", 0)}});
    }
    core::Json contests = core::Json::array();
    // Only ids and names are read here, so the time and the audio address can be left blank.
    for (const auto& c : ContestCatalogue(0, "").contests())
        contests.push_back({{"id", c.value("id", 0)}, {"name", c.value("name", "")}});
    return {{"categories", categories},
            {"albums", albums},
            {"stories", stories},
            {"courses", courses},
            {"contests", contests}};
}

// With speech, every video a list announces is its talk read aloud over its cover (StoryVideos): a video
// story plays its text's video ("video" in its text's "spoken" record), a video course its lesson's.
core::Status makeStoryVideos(const fs::path& root, core::Json& catalogue, const SampleData::Options& options,
                             std::ostream& progress) {
    // A set, because several stories can read the same text and one video per text serves them
    // all.
    std::set<uint32_t> texts; // the texts that video stories read
    const LibraryCatalogue& library = LibraryCatalogue::shared();
    for (const auto* list : {&library.stories(), &library.poolStories()}) {
        for (const auto& story : *list)
            if (story.type == 1) texts.insert(story.textIndex);
    }
    std::vector<StoryVideos::Job> jobs;
    // operator[] on a missing key would leave a null in the catalogue; an empty array gives later
    // readers a list.
    if (!catalogue.contains("spoken")) catalogue["spoken"] = core::Json::array();
    for (auto& spoken : catalogue["spoken"]) {
        const auto id = spoken.value("id", 0u);
        // Subtracting the first spoken id gives the text's index: the first id plus 4 is text 4.
        // The arithmetic is unsigned, so a smaller or missing id wraps to a huge number that is
        // not in the set, and the record is skipped.
        if (!texts.count(id - SpokenStories::kFirstSpokenStory)) continue;
        const std::string video = StoryVideos::storyVideoPath(id);
        jobs.push_back({(root / video).string(), (root / spoken.value("audio", "")).string(),
                        spoken.value("duration", 0u), id, spoken.value("name", "")});
        // The loop variable is a reference, so the path lands in the catalogue itself. It is
        // recorded before the video exists, but a failure in make() ends generate() before the
        // catalogue is written.
        spoken["video"] = video;
    }
    for (const auto& course : catalogue["courses"]) {
        // Only a course with a recorded talk gets a video here. Its record has other field names
        // than a spoken story's: "media" is the target, "talk" the sound and "seconds" the length.
        if (!course.contains("talk")) continue;
        jobs.push_back({(root / course.value("media", "")).string(),
                        (root / course.value("talk", "")).string(), course.value("seconds", 0u),
                        course.value("id", 0u), course.value("name", "")});
    }
    // An empty cache folder has to stay empty: joining "video" to it would name a folder in the
    // working directory.
    const std::string cache = options.speechSettings.cacheDir.empty()
                                  ? ""
                                  : (fs::path(options.speechSettings.cacheDir) / "video").string();
    return StoryVideos::make(jobs, cache, options.speechSettings.workers, progress);
}

} // namespace

// Each kind has constant parameters, so the sealed files come out the same for the same mp3.
// Algorithm 2 needs a c other than zero for its a mod c: 200 mod 9 = 2.
SampleData::SealSettings SampleData::sealSettings(SealedKind kind) {
    switch (kind) {
    case SealedKind::Algorithm0:
        return SealSettings{0, 0, 0, 0, true};
    case SealedKind::Algorithm2:
        return SealSettings{2, 200, 77, 9, true};
    case SealedKind::Algorithm3:
        return SealSettings{3, 0x5a, 0xc3, 0x17, true};
    case SealedKind::Headerless:
        break;
    }
    // The headerless kind is still enciphered with algorithm 0; it only lacks the leading bytes
    // that would say so.
    return SealSettings{0, 0, 0, 0, false};
}

std::string SampleData::sealedPath(int storyId, SealedKind kind) {
    // Indexed by the kind's numeric value, so the entries must keep the enum's order and a new
    // kind needs an entry. Value 1 with story 1001 gives "audio/sealed/1001-a2.mp3".
    static const char* const suffixes[] = {"a0", "a2", "a3", "bare"};
    return "audio/sealed/" + std::to_string(storyId) + "-" + suffixes[static_cast<int>(kind)] + ".mp3";
}

// Enciphers a whole mp3 byte by byte and, if asked, puts the format tag and one byte each for the
// algorithm, a, b and c in front. The body keeps its length, and empty input gives just the header
// or nothing.
std::string SampleData::sealStory(std::string_view mp3, const SealSettings& settings) {
    std::string out;
    out.reserve(mp3.size() + 20);
    if (settings.header) {
        out.append(reinterpret_cast<const char*>(kFormatTag), sizeof kFormatTag);
        out.push_back(static_cast<char>(settings.algorithm));
        out.push_back(static_cast<char>(settings.a));
        out.push_back(static_cast<char>(settings.b));
        out.push_back(static_cast<char>(settings.c));
    }
    // The decipher maps body byte x at position p to y; these are its inverses, modulo 256:
    // algorithm 2 (k = a mod c): p%3 0: y = x - b - k; 1: y = b + k - x - 1; 2: y = -b - x - k - 1.
    // algorithm 3: y = x ^ t(p%3) with t = a^(a-b), b^(b-c), c^(c-a), its own inverse.
    const int a = settings.a, b = settings.b, c = settings.c;
    // Settings with c = 0 are allowed, as algorithm 0 uses them, so the division is skipped for
    // them.
    const int k = c != 0 ? a % c : 0;
    // The differences may be negative, but only the low byte counts in the end. For a = 0x5a, b =
    // 0xc3, c = 0x17 the three low bytes are 0xcd, 0x6f and 0xaa.
    const int t[3] = {a ^ (a - b), b ^ (b - c), c ^ (c - a)};
    // Positions count from the first byte of the body, so the header does not shift the three-step
    // pattern.
    for (size_t p = 0; p < mp3.size(); ++p) {
        const int y = static_cast<unsigned char>(mp3[p]);
        int x = y;
        switch (settings.algorithm) {
        case 0:
            // Complementing is its own inverse: in the low byte 0x49 becomes 0xb6 and back.
            x = ~y;
            break;
        case 2:
            // With a = 200, b = 77, c = 9 and so k = 2, the bytes 73, 68, 51 become 73 + 77 + 2 =
            // 152, 77 + 2 - 68 - 1 = 10 and -77 - 51 - 2 - 1 = -131, which is 125 modulo 256.
            // Deciphering the last gives -77 - 125 - 2 - 1 = -205, again 51.
            x = p % 3 == 0 ? y + b + k : p % 3 == 1 ? b + k - y - 1 : -b - y - k - 1;
            break;
        case 3:
            x = y ^ t[p % 3];
            break;
        default:
            break;
        }
        // The mask brings negative and oversized results back to one byte, which is the modulo 256
        // of the formulas above.
        out.push_back(static_cast<char>(static_cast<unsigned char>(x & 0xff)));
    }
    return out;
}

core::Status SampleData::encodeTones(const std::string& path, double seconds,
                                     const std::vector<double>& frequencies, const std::string& title,
                                     int sampleRate, int kbps) {
    // An empty list would make the division below one by zero, and a negative length has no sample
    // count.
    if (frequencies.empty() || seconds <= 0) {
        return sampleError("nothing to encode");
    }
    auto samples = static_cast<size_t>(seconds * sampleRate);
    std::vector<short> pcm(samples);
    // Rounded up so that every sample falls to an existing tone: 10 samples in 3 tones give parts
    // of 4, 4 and 2, whereas rounding down to 3 would leave sample 9 for a fourth tone.
    size_t part = (samples + frequencies.size() - 1) / frequencies.size();
    for (size_t i = 0; i < samples; ++i) {
        double f = frequencies[std::min(i / part, frequencies.size() - 1)];
        double t = static_cast<double>(i) / sampleRate;
        // A soft fade at each tone's edges avoids clicks.
        double edge = std::min<double>(i % part, part - i % part) / (0.01 * sampleRate);
        double gain = std::min(1.0, edge);
        // The peak of 9000 stays well within a short's 32767, so the conversion cannot overflow.
        pcm[i] = static_cast<short>(9000.0 * gain * std::sin(2 * std::numbers::pi * f * t));
    }

    auto mp3 = encodeMp3(pcm, sampleRate, kbps, title);
    if (!mp3.ok()) return mp3.error();
    return writeAtomically(path, mp3.value());
}

// Encodes mono samples at a constant bit rate and returns the complete file as bytes, with the
// title in an ID3 tag. The encoder handle belongs to this function, so each exit after lame_init
// succeeds has to close it.
core::Result<std::string> SampleData::encodeMp3(const std::vector<short>& pcm, int sampleRate, int kbps,
                                                const std::string& title) {
    lame_t lame = lame_init();
    if (!lame) {
        return sampleError("lame_init failed");
    }
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, kbps);
    lame_set_VBR(lame, vbr_off);
    lame_set_quality(lame, 7);
    // The tag, like the settings above, has to be in place before lame_init_params, which works
    // out the encoder's configuration from them.
    id3tag_init(lame);
    id3tag_add_v2(lame);
    id3tag_set_title(lame, title.c_str());
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return sampleError("lame_init_params failed");
    }
    std::string mp3;
    const size_t samples = pcm.size();
    // Room for LAME's worst case of 1.25 bytes a sample plus 7200, and a margin on top. Three
    // seconds at 44100 Hz are 132300 samples, so 165375 + 7200 + 16384 = 188959 bytes.
    std::vector<unsigned char> buf(samples * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(samples), buf.data(),
                               static_cast<int>(buf.size()));
    if (n < 0) {
        lame_close(lame);
        return sampleError("lame_encode_buffer failed");
    }
    // These bytes have to be copied out now, because the flush below writes into the same buffer.
    mp3.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    // The encoder holds back the last samples until it is flushed; without this call the end of
    // the sound would be missing.
    n = lame_encode_flush(lame, buf.data(), static_cast<int>(buf.size()));
    // The handle is closed before the result is examined, which covers success and failure alike;
    // the flushed bytes are in our own buffer and outlive it.
    lame_close(lame);
    if (n < 0) {
        return sampleError("lame_encode_flush failed");
    }
    mp3.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    return mp3;
}

core::Status SampleData::drawPicture(const std::string& path, int width, int height, int seed) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through the status of the surface it returns, never through a null
    // pointer, and an error surface may be destroyed like any other.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return sampleError("cannot create surface");
    }
    cairo_t* cr = cairo_create(surface);
    // Neighbouring seeds land far apart on the colour circle: seed 101 gives 4747 mod 360 = 67 and
    // seed 102 gives 114. The background repeats every 360 seeds.
    double hue = (seed * 47 % 360) / 360.0;
    // Three sines a third of a turn apart, each kept between 0.1 and 0.9, so no channel reaches
    // pure black or white.
    cairo_set_source_rgb(cr, 0.5 + 0.4 * std::sin(6.28 * hue), 0.5 + 0.4 * std::sin(6.28 * (hue + 0.33)),
                         0.5 + 0.4 * std::sin(6.28 * (hue + 0.66)));
    cairo_paint(cr);
    for (int i = 0; i < 3; ++i) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25 + 0.15 * i);
        cairo_arc(cr, width * (0.25 + 0.25 * i), height * 0.45, std::min(width, height) * (0.18 - 0.04 * i),
                  0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    // Stripes along the bottom tell pictures apart at a glance (text would pull in the font machinery).
    for (int bit = 0; bit < 8; ++bit) {
        // The stripes spell the low eight bits of the seed from left to right, lowest first, with
        // a dark one for a set bit: seed 5 darkens the first and the third. Seeds that differ by
        // 256 share their stripes.
        double shade = (seed >> bit) & 1 ? 0.15 : 0.85;
        cairo_set_source_rgb(cr, shade, shade, shade);
        cairo_rectangle(cr, width * bit / 8.0, height * 0.8, width / 8.0, height * 0.2);
        cairo_fill(cr);
    }
    cairo_destroy(cr);

    std::string tmp = path + ".tmp";
    cairo_status_t status = cairo_surface_write_to_png(surface, tmp.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        return sampleError("cannot write " + tmp);
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return ec ? core::Status(sampleError("cannot rename " + tmp)) : core::Status::success();
}

core::Status SampleData::generateIfEmpty(const std::string& dir, const Options& options) {
    std::error_code ec;
    // Anything at all in the folder counts as data, so a half-made folder is left alone too;
    // generateIfIncomplete is the stricter test.
    if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) {
        return core::Status::success();
    }
    return generate(dir, options);
}

core::Status SampleData::generateIfIncomplete(const std::string& dir, const Options& options) {
    std::error_code ec;
    // Judges by the catalogue alone. A run that was interrupted or failed has not written it, so
    // the folder is generated again over the files already there.
    if (fs::exists(fs::path(dir) / "catalogue.json", ec)) {
        return core::Status::success();
    }
    return generate(dir, options);
}

core::Status SampleData::generate(const std::string& dir, const Options& options) {
    fs::path root(dir);
    std::error_code ec;
    fs::create_directories(root / "audio", ec);
    fs::create_directories(root / "images", ec);
    fs::create_directories(root / "audio" / "sealed", ec);
    if (ec) {
        return sampleError("cannot create " + dir);
    }

    const std::vector<SampleStory> stories = {
        {1001, 101, {440, 554.37, 659.25}},
        {1002, 101, {392, 493.88, 587.33}},
        {1003, 102, {349.23, 440, 523.25}},
        {1004, 102, {523.25, 659.25, 783.99}},
    };
    const auto texts = StoryTexts::samples();
    std::ostream& progress = options.progress ? *options.progress : std::cerr;
    // With speech the small samples are read aloud like the library's stories, so that an id plays the
    // same words wherever a list shows it (albums, courses, discovery) and its lyrics follow them.
    std::vector<SpokenStories::Speech> speech;
    // Without speech the vector stays empty, and the steps below test just that to choose between
    // tones and spoken audio.
    if (options.speech) {
        auto spoken = SpokenStories::speak(texts, options.speechSettings, "small sample stories", progress);
        if (!spoken.ok()) return spoken.error();
        speech = std::move(spoken.value());
    }
    core::Json catalogue;
    catalogue["ages"] = core::Json::array({{{"id", 1}, {"name", "0-2"}},
                                           {{"id", 2}, {"name", "3-4"}},
                                           {{"id", 3}, {"name", "5-6"}},
                                           {{"id", 99}, {"name", "全部年龄"}}});
    catalogue["categories"] =
        core::Json::array({{{"id", 11}, {"name", "睡前故事"}, {"picture", "images/category_11.png"}},
                           {{"id", 12}, {"name", "寓言故事"}, {"picture", "images/category_12.png"}}});
    // Ids tie the records together: story 1001 names album 101, which names category 11. A change
    // to one has to be made in the other lists as well.
    catalogue["albums"] = core::Json::array({{{"id", 101},
                                              {"name", "夜空的秘密"},
                                              {"categoryId", 11},
                                              {"ages", {1, 2}},
                                              {"picture", "images/album_101.png"}},
                                             {{"id", 102},
                                              {"name", "森林好朋友"},
                                              {"categoryId", 12},
                                              {"ages", {2, 3}},
                                              {"picture", "images/album_102.png"}}});
    catalogue["stories"] = core::Json::array();

    // Every picture is drawn at the end, in parallel (or taken from the cover cache).
    CoverArt::Batch covers(options.coverCache, options.speechSettings.workers);
    // The targets are taken from the catalogue's own records, so a recorded path and the file
    // drawn for it cannot drift apart.
    for (const auto& c : catalogue["categories"]) {
        covers.add({(root / c["picture"].get<std::string>()).string(),
                    120,
                    120,
                    c["id"].get<uint32_t>(),
                    c["name"].get<std::string>(),
                    CoverArt::Style::Topic,
                    {}});
    }
    // The sample star user's avatar (AccountServant).
    covers.add(
        {(root / "images" / "avatar-7.png").string(), 120, 120, 7, "小星星", CoverArt::Style::Avatar, {}});
    for (const auto& a : catalogue["albums"]) {
        covers.add({(root / a["picture"].get<std::string>()).string(),
                    200,
                    200,
                    a["id"].get<uint32_t>(),
                    a["name"].get<std::string>(),
                    CoverArt::Style::Cover,
                    {}});
    }
    constexpr double kSeconds = 3.0;
    // The index n joins three lists: story, text and speech of one place belong together, so a new
    // story needs a text at the same position.
    for (size_t n = 0; n < stories.size(); ++n) {
        const SampleStory& s = stories[n];
        const StoryText& text = texts[n];
        std::string audio = "audio/" + std::to_string(s.id) + ".mp3";
        std::string picture = "images/story_" + std::to_string(s.id) + ".png";
        int seconds = static_cast<int>(kSeconds);
        if (!speech.empty()) {
            // The empty lyric path makes this call place the audio alone; the lyrics follow in a
            // second call, after the lyric files have been generated.
            auto status =
                SpokenStories::place(dir, text, speech[n], options.speechSettings, audio, "", false);
            if (!status) return status;
            // Whole seconds, rounded down, so the announced length never exceeds the real one:
            // 61.9 becomes 61.
            seconds = static_cast<int>(std::floor(speech[n].seconds));
        } else if (auto status = encodeTones((root / audio).string(), kSeconds, s.tones, text.title);
                   !status) {
            return status;
        }
        CoverArt::Job cover{(root / picture).string(), 160, 160, static_cast<uint32_t>(s.id), text.title,
                            CoverArt::Style::Cover,    {}};
        // The library's screens ask for a story's cover by size, so the one drawing is also copied
        // to a name for each of those sizes.
        for (const char* size : LibraryCatalogue::kPictureSizes)
            cover.copies.push_back(
                (root / "images" / "lib" / ("story_" + std::to_string(s.id)) / size).string());
        covers.add(std::move(cover));
        // The finished file is read back, so the sealed copies match the plain audio byte for byte
        // once deciphered, whether it was spoken or made of tones.
        std::ifstream in(root / audio, std::ios::binary);
        const std::string mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto kind : {SealedKind::Algorithm0, SealedKind::Algorithm2, SealedKind::Algorithm3,
                          SealedKind::Headerless}) {
            auto sealed = sealStory(mp3, sealSettings(kind));
            if (auto status = writeAtomically(root / sealedPath(s.id, kind), sealed); !status) {
                return status;
            }
        }
        // Records are appended in the order of the stories, which the lyrics step below relies on
        // when it addresses them by index.
        catalogue["stories"].push_back({{"id", s.id},
                                        {"name", text.title},
                                        {"narrator", text.narrator},
                                        {"albumId", s.albumId},
                                        {"duration", seconds},
                                        {"audio", audio},
                                        {"picture", picture},
                                        {"size", fs::file_size(root / audio, ec)}});
    }
    // Comes before the videos, which are made from the "spoken" records and their audio.
    if (options.speech) {
        if (auto status = SpokenStories::generate(dir, options.speechSettings, catalogue, progress);
            !status) {
            return status;
        }
    }
    if (auto status = CourseCatalogue::generate(dir, catalogue, covers,
                                                options.speech ? &options.speechSettings : nullptr, progress);
        !status) {
        return status;
    }
    // Has to run before the block below, whose spoken lyrics are meant to replace the ones written
    // here.
    if (auto status = LyricFiles::generate(dir, catalogue); !status) return status;
    if (!speech.empty()) {
        // The spoken samples' lyrics are their sentences (in place of the fixed lyric files, which match
        // the tones); one of them in GB 18030, as the library's files are.
        for (size_t n = 0; n < stories.size(); ++n) {
            const std::string lyrics = LyricFiles::lyricPath(stories[n].id);
            const bool gb18030 = stories[n].id == LyricFiles::kGb18030Story;
            // The counterpart of the earlier call: an empty audio path and a real lyric path, so
            // only the lyrics are written.
            if (auto status = SpokenStories::place(dir, texts[n], speech[n], options.speechSettings, "",
                                                   lyrics, gb18030);
                !status) {
                return status;
            }
            auto& entry = catalogue["stories"][n];
            entry["lrc"] = lyrics;
            entry["lrcFolder"] = LyricFiles::kFolder;
            entry["lrcVer"] = LyricFiles::kVersion;
            entry["lrcEncoding"] = gb18030 ? "GB18030" : "UTF-8";
        }
    }
    // Needs both the spoken stories and the courses in the catalogue, and adds the "video" paths
    // to it before the library step is handed the catalogue.
    if (options.speech) {
        if (auto status = makeStoryVideos(root, catalogue, options, progress); !status) return status;
    }
    if (auto status = LibraryCatalogue::generate(dir, catalogue, covers); !status) {
        return status;
    }
    if (auto status = AgeServant::generatePictures(dir, catalogue, covers); !status) return status;
    if (auto status = HomeServant::generate(dir, covers); !status) return status;
    if (auto status = RecordingServant::generate(dir); !status) return status;
    if (auto status = ContestCatalogue::generatePictures(dir, covers); !status) return status;
    if (auto status = CommunitySamples::generatePictures(dir, covers); !status) return status;
    if (auto status = RadioServant::generatePictures(dir, covers); !status) return status;
    // Draws everything queued so far, so a step that adds covers must come before it. A failure
    // here returns before the catalogue is written, and the folder stays unfinished.
    if (auto status = covers.run(); !status) return status;
    // The guide lists stories and courses out of the catalogue, so it is built once those are
    // complete.
    catalogue["guide"] = guide(catalogue);
    // Must remain the last write, because the file's existence tells generateIfIncomplete that
    // nothing is left to do.
    return writeAtomically(root / "catalogue.json", catalogue.dump(2) + "\n");
}

} // namespace content_server
