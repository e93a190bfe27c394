#pragma once
// Helpers shared by the media layer's tests: MP3 files made with LAME from a known tone, a measure of how
// closely decoded audio follows the source, and a record of a movie player's notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/Mp3Encoder.h"

namespace media::testing {

inline std::vector<uint8_t> encodeTone(const PcmBuffer& tone, Mp3EncoderSettings settings = {}) {
    auto bytes = Mp3Encoder::encodeAll(tone, settings);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().describe());
    return bytes.ok() ? *bytes : std::vector<uint8_t>{};
}

// The highest normalised correlation between a window of `source` (first channel) taken from its middle
// and `decoded` (first channel) shifted by 0..maxLag frames. 1 means the same wave.
inline double bestCorrelation(const PcmBuffer& source, const PcmBuffer& decoded, size_t maxLag = 4000) {
    const size_t window = 4096;
    const size_t start = source.frames() / 2 - window / 2;
    double best = -1;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        if (start + lag + window > decoded.frames()) break;
        double sxy = 0, sxx = 0, syy = 0;
        for (size_t i = 0; i < window; ++i) {
            const double x = source.samples[(start + i) * size_t(source.channels)];
            const double y = decoded.samples[(start + lag + i) * size_t(decoded.channels)];
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        if (sxx > 0 && syy > 0) best = std::max(best, sxy / std::sqrt(sxx * syy));
    }
    return best;
}

// Records `player`'s notices in `heard` as "load:<state>", "playback:<state>" and "finish:<reason>:<error
// code>" ("finish:<reason>:<error text>:<error code>" with `errorText`), reading the player's state as each
// arrives; the observers stay while `tokens` holds them.
inline void recordMovieNotices(const std::shared_ptr<MoviePlayer>& player, std::vector<std::string>& heard,
                               std::vector<core::ObserverToken>& tokens, bool errorText = false) {
    auto& center = core::NotificationCenter::defaultCenter();
    tokens.push_back(center.addObserver(
        kMoviePlayerLoadStateDidChangeNotification, player, [&heard](const core::Notification& n) {
            heard.push_back("load:" + std::to_string(n.objectAs<MoviePlayer>()->loadState()));
        }));
    tokens.push_back(center.addObserver(
        kMoviePlayerPlaybackStateDidChangeNotification, player, [&heard](const core::Notification& n) {
            heard.push_back("playback:" + std::to_string(int(n.objectAs<MoviePlayer>()->playbackState())));
        }));
    tokens.push_back(center.addObserver(
        kMoviePlayerPlaybackDidFinishNotification, player, [&heard, errorText](const core::Notification& n) {
            const auto* error = n.userObjectAs<core::Error>();
            heard.push_back(
                "finish:" +
                std::to_string(n.userInfo.value(kMoviePlayerPlaybackDidFinishReasonUserInfoKey, -1)) + ":" +
                (errorText ? n.userInfo.value("error", std::string()) + ":" : std::string()) +
                (error ? std::to_string(error->code) : "none"));
        }));
}

} // namespace media::testing
