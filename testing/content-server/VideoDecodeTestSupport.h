#pragma once
// What a test sees of an MP4: its length, its first picture and its sound, decoded with FFmpeg as the app's
// player decodes them, and two looks at them: whether the picture is the sample clips' test pattern
// (colour bars that run from top to bottom) and how much of the sound is one pure tone.
//
//     const DecodedVideo v = decodeVideo(path);
//     EXPECT_FALSE(v.failed); EXPECT_FALSE(looksLikeTestPattern(v)); EXPECT_LT(toneShare(v), 0.5);
//
// Thread contract: any thread; no state.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "testing/content-server/VideoFiles.h"

namespace content_server {

struct DecodedVideo {
    bool failed = true;
    double seconds = 0; // the longer of the two streams
    int width = 0;
    int height = 0;
    std::vector<uint8_t> firstLuma; // the first picture's luma, width × height
    VideoFiles::Sound sound;
};

inline DecodedVideo decodeVideo(const std::string& path) {
    DecodedVideo d;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return d;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> in(
        raw, [](AVFormatContext* c) { avformat_close_input(&c); });
    if (avformat_find_stream_info(in.get(), nullptr) < 0) return d;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return d;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* s = in->streams[i];
        if (s->duration > 0) d.seconds = std::max(d.seconds, s->duration * av_q2d(s->time_base));
    }
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(decoder.get(), in->streams[stream]->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return d;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    while (!got && av_read_frame(in.get(), packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet) >= 0 &&
            avcodec_receive_frame(decoder.get(), frame) >= 0) {
            got = true;
        }
        av_packet_unref(packet);
    }
    if (!got && avcodec_send_packet(decoder.get(), nullptr) >= 0 &&
        avcodec_receive_frame(decoder.get(), frame) >= 0) {
        got = true;
    }
    if (got) {
        d.width = frame->width;
        d.height = frame->height;
        for (int y = 0; y < frame->height; ++y) {
            const uint8_t* row = frame->data[0] + y * frame->linesize[0];
            d.firstLuma.insert(d.firstLuma.end(), row, row + frame->width);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    auto sound = VideoFiles::decodeAudio(path);
    if (sound.ok()) d.sound = std::move(sound.value());
    d.failed = !got || d.sound.samples.empty();
    return d;
}

// The test pattern's bars run from the top to the bottom of the picture: a row near the top and one near
// the foot are the same almost everywhere. A cover's sky and ground are not.
inline bool looksLikeTestPattern(const DecodedVideo& v) {
    if (v.width == 0 || v.height < 10) return false;
    const uint8_t* top = v.firstLuma.data() + static_cast<size_t>(v.height / 10) * v.width;
    const uint8_t* foot = v.firstLuma.data() + static_cast<size_t>(v.height * 9 / 10) * v.width;
    int same = 0;
    for (int x = 0; x < v.width; ++x)
        same += std::abs(int(top[x]) - int(foot[x])) <= 6;
    return same > v.width * 9 / 10;
}

// The share of the sound's energy in its strongest frequency (that bin and its two neighbours each side),
// averaged over a few windows of 2048 samples spread over the sound: near 1 for a tone, far below for
// speech. Silent windows are skipped; 0 when every window is silent.
inline double toneShare(const DecodedVideo& v) {
    constexpr size_t kWindow = 2048; // a power of two: the transform below halves it down to 1
    const auto& s = v.sound.samples;
    if (s.size() < kWindow) return 0;
    std::vector<std::complex<double>> turn(kWindow / 2); // e^(-2πi m / kWindow)
    for (size_t m = 0; m < kWindow / 2; ++m)
        turn[m] = std::polar(1.0, -2 * std::numbers::pi * double(m) / kWindow);
    double sum = 0;
    int windows = 0;
    std::vector<std::complex<double>> bins(kWindow);
    for (int w = 1; w <= 6; ++w) {
        const size_t start = (s.size() - kWindow) * static_cast<size_t>(w) / 7;
        // The Hann-windowed samples in bit-reversed order, then an in-place radix-2 transform.
        for (size_t n = 0, r = 0; n < kWindow; ++n) {
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(n) / kWindow);
            bins[r] = hann * s[start + n];
            for (size_t bit = kWindow >> 1; (r ^= bit) < bit; bit >>= 1) {
            }
        }
        for (size_t half = 1; half < kWindow; half <<= 1) {
            const size_t stride = kWindow / (2 * half);
            for (size_t at = 0; at < kWindow; at += 2 * half)
                for (size_t j = 0; j < half; ++j) {
                    const std::complex<double> odd = bins[at + j + half] * turn[j * stride];
                    bins[at + j + half] = bins[at + j] - odd;
                    bins[at + j] += odd;
                }
        }
        std::vector<double> power(kWindow / 2);
        double total = 0;
        for (size_t k = 1; k < kWindow / 2; ++k) {
            power[k] = std::norm(bins[k]);
            total += power[k];
        }
        if (total < 1e-6) continue;
        const size_t peak = static_cast<size_t>(std::max_element(power.begin(), power.end()) - power.begin());
        double around = 0;
        for (size_t k = peak > 2 ? peak - 2 : 1; k <= std::min(peak + 2, kWindow / 2 - 1); ++k)
            around += power[k];
        sum += around / total;
        ++windows;
    }
    return windows ? sum / windows : 0;
}

} // namespace content_server
