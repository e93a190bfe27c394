/*
 * Encodes one second of MP3 once and repeats it, either as an endless chunked reply or as numbered
 * segments listed in a sliding playlist. install() fixes a time origin and registers the routes;
 * the playlist and segment routes both work out the newest number from that origin, so a segment
 * that has been listed is also one that is served. The endless route keeps a separate pace for
 * each request. A failed encoding leaves the audio empty, which the routes turn into an error
 * status.
 */
#include "testing/content-server/LiveRadioStream.h"

#include <lame.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "testing/content-server/ContentServer.h"

namespace content_server {

namespace {

constexpr int kLiveSampleRate = 22050;
constexpr int kLiveBitRate = 32;

std::string encodeLiveSecond() {
    // Three short notes a second, so a listener hears that the stream moves.
    std::vector<short> pcm(kLiveSampleRate);
    const double notes[] = {523.25, 659.25, 783.99};
    const size_t part = pcm.size() / 3;
    for (size_t i = 0; i < pcm.size(); ++i) {
        // Each note lasts 22050 / 3 = 7350 samples. The clamp keeps the index at the last note if
        // the sample count ever stops dividing evenly by three.
        const double f = notes[std::min<size_t>(i / part, 2)];
        const double t = static_cast<double>(i) / kLiveSampleRate;
        // Distance to the nearer end of the note, measured in 10 ms (220.5 samples). It fades each
        // note in and out, so there is no click between notes or where the second follows itself:
        // sample 110 of a note gives about 0.5, half the full amplitude.
        const double edge = std::min<double>(i % part, part - i % part) / (0.01 * kLiveSampleRate);
        pcm[i] = static_cast<short>(7000.0 * std::min(1.0, edge) * std::sin(2 * std::numbers::pi * f * t));
    }
    lame_t lame = lame_init();
    if (!lame) return {};
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, kLiveSampleRate);
    lame_set_out_samplerate(lame, kLiveSampleRate);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, kLiveBitRate);
    lame_set_VBR(lame, vbr_off);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_disable_reservoir(lame, 1);
    // Applies the settings above, so it must come after them and before the first samples are
    // encoded.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return {};
    }
    // LAME's worst case for one call, 1.25 bytes a sample plus 7200: here 27562 + 7200 = 34762
    // bytes.
    std::vector<unsigned char> buf(pcm.size() * 5 / 4 + 7200);
    std::string mp3;
    int n = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(pcm.size()), buf.data(),
                               static_cast<int>(buf.size()));
    if (n > 0) mp3.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
    // The encoder still holds samples at this point; without the flush the end of the second would
    // be missing.
    n = lame_encode_flush_nogap(lame, buf.data(), static_cast<int>(buf.size()));
    if (n > 0) mp3.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
    lame_close(lame);
    return mp3;
}

} // namespace

const std::string& LiveRadioStream::secondOfAudio() {
    // Initialised once even when several workers arrive together, and never freed, so references
    // handed to running replies stay valid.
    static const auto* audio = new std::string(encodeLiveSecond());
    return *audio;
}

std::string LiveRadioStream::playlist(long long newest) {
    // For newest 10 and a window of 3 the list starts at 8; for newest 1 it would start at -1, so
    // it is raised to 0 and only two segments are listed.
    const long long first = std::max(0LL, newest - kPlaylistWindow + 1);
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(kSegmentSeconds) +
                       "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
    // Only the file name is listed, so a player resolves it against the playlist's own address;
    // both paths must therefore stay in the same folder.
    const std::string segment = std::string(kSegmentPath).substr(std::string(kSegmentPath).rfind('/') + 1);
    for (long long n = first; n <= newest; ++n) {
        text += "#EXTINF:" + std::to_string(kSegmentSeconds) + ".0,\n" + segment + "?n=" + std::to_string(n) +
                "\n";
    }
    return text;
}

void LiveRadioStream::install(ContentServer& server) {
    // The playlist's numbering starts when the route is installed: the newest segment is the one being
    // "broadcast" now.
    const auto origin = std::chrono::steady_clock::now();
    auto newest = [origin] {
        using namespace std::chrono;
        return static_cast<long long>(duration_cast<seconds>(steady_clock::now() - origin).count() /
                                      kSegmentSeconds);
    };
    server.handle("GET", kPlaylistPath, [newest](const httplib::Request&, httplib::Response& res) {
        if (secondOfAudio().empty()) {
            res.status = 503;
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_content(playlist(newest()), "application/vnd.apple.mpegurl");
    });
    server.handle("GET", kSegmentPath, [newest](const httplib::Request& req, httplib::Response& res) {
        long long n = -1;
        const std::string text = req.get_param_value("n");
        // Digits only and fewer than 12 of them, so stoll can neither throw nor overflow. Anything
        // else leaves n at -1 and ends in the 404 below.
        if (!text.empty() && text.size() < 12 && text.find_first_not_of("0123456789") == std::string::npos) {
            n = std::stoll(text);
        }
        if (n < 0 || n > newest() || secondOfAudio().empty()) {
            res.status = 404;
            return;
        }
        std::string body;
        for (int i = 0; i < kSegmentSeconds; ++i)
            body += secondOfAudio();
        res.set_content(body, "audio/mpeg");
    });
    server.handle("GET", kPath, [](const httplib::Request&, httplib::Response& res) {
        const std::string& second = secondOfAudio();
        if (second.empty()) {
            res.status = 503;
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        struct Pace {
            std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
            long long seconds = 0;
        };
        auto pace = std::make_shared<Pace>();
        res.set_chunked_content_provider("audio/mpeg", [pace, &second](size_t, httplib::DataSink& sink) {
            // Wait while the stream is far enough ahead of real time, checking that the client is still
            // there; a closed connection (the server stopping shuts them) ends the reply.
            using namespace std::chrono;
            // With a lead of 3, four seconds go out without waiting, since at a count of 3 the
            // deadline is the start itself; the fifth waits until one second has passed.
            while (pace->seconds >= kLeadSeconds &&
                   steady_clock::now() < pace->start + seconds(pace->seconds - kLeadSeconds)) {
                if (!sink.is_writable()) return false;
                std::this_thread::sleep_for(milliseconds(100));
            }
            if (!sink.is_writable() || !sink.write(second.data(), second.size())) return false;
            ++pace->seconds;
            return true;
        });
    });
}

} // namespace content_server
