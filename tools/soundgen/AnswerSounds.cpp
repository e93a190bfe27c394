#include "tools/soundgen/AnswerSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/media/Mp3Encoder.h"

namespace soundgen {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2 * std::numbers::pi;

struct Note {
    double start;     // seconds into the sound
    double length;    // seconds
    double frequency; // Hz
    double level;     // 0 to 1 of full scale
    bool buzz;        // odd harmonics (a soft square) instead of a bell's partials
};

media::PcmBuffer render(const std::vector<Note>& notes, double seconds) {
    std::vector<double> mix(static_cast<size_t>(seconds * kRate), 0.0);
    for (const auto& n : notes) {
        const auto first = static_cast<size_t>(n.start * kRate);
        const auto count = static_cast<size_t>(n.length * kRate);
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A 5 ms attack, then an exponential fall to about -40 dB at the note's end.
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-4.6 * t / n.length);
            double v = 0;
            if (n.buzz) {
                for (int h = 1; h <= 7; h += 2)
                    v += std::sin(kTau * n.frequency * h * t) / h;
                v *= 0.8;
            } else {
                v = std::sin(kTau * n.frequency * t) + 0.35 * std::sin(kTau * n.frequency * 2 * t) +
                    0.12 * std::sin(kTau * n.frequency * 3.01 * t);
                v /= 1.47;
            }
            mix[first + i] += v * envelope * n.level;
        }
    }
    media::PcmBuffer pcm;
    pcm.sampleRate = kRate;
    pcm.channels = 1;
    pcm.samples.reserve(mix.size());
    const size_t fade = kRate / 100; // 10 ms at the very end
    for (size_t i = 0; i < mix.size(); ++i) {
        double v = std::clamp(mix[i], -1.0, 1.0);
        if (i + fade > mix.size()) v *= static_cast<double>(mix.size() - i) / fade;
        pcm.samples.push_back(static_cast<int16_t>(std::lround(v * 32000)));
    }
    return pcm;
}

} // namespace

media::PcmBuffer answerRightPcm() {
    return render({{0.00, 0.30, 1046.50, 0.45, false},
                   {0.09, 0.30, 1318.51, 0.45, false},
                   {0.18, 0.30, 1567.98, 0.45, false},
                   {0.27, 0.45, 2093.00, 0.50, false}},
                  0.75);
}

media::PcmBuffer answerWrongPcm() {
    return render({{0.00, 0.20, 311.13, 0.40, true}, {0.22, 0.32, 233.08, 0.40, true}}, 0.56);
}

core::Status writeAnswerSounds(const std::string& folder) {
    media::Mp3EncoderSettings settings;
    settings.inSampleRate = kRate;
    settings.channels = 1;
    settings.bitRate = 64;
    if (auto st = media::Mp3Encoder::encodeToFile(answerRightPcm(), settings, folder + "/answerRight.mp3");
        !st)
        return st;
    return media::Mp3Encoder::encodeToFile(answerWrongPcm(), settings, folder + "/answerWrong.mp3");
}

} // namespace soundgen
