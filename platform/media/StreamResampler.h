#pragma once
// Streaming sample-rate conversion of interleaved 16-bit PCM over libsamplerate: audio handed over in
// pieces of any size comes out at the target rate as it goes, without holding the whole input.
//
//     StreamResampler r(22050, 11025, 2);
//     r.process(in, inFrames, out);        // appends what is ready to `out`
//     r.finish(out);                       // the tail the filter still holds
//
// Thread contract: one thread at a time.
#include <cstdint>
#include <vector>

#include "platform/core/Error.h"

typedef struct SRC_STATE_tag SRC_STATE;

namespace media {

class StreamResampler {
public:
    StreamResampler(int sourceRate, int targetRate, int channels);
    ~StreamResampler();
    StreamResampler(const StreamResampler&) = delete;
    StreamResampler& operator=(const StreamResampler&) = delete;

    // False when the library refused the set-up (the rates or channels are unusable).
    bool valid() const { return state_ != nullptr; }
    bool passThrough() const { return sourceRate_ == targetRate_; }
    // Appends the converted frames (interleaved) to `out`.
    core::Status process(const int16_t* in, size_t frames, std::vector<int16_t>& out);
    // Appends what the filter still holds; afterwards the stream may start again.
    core::Status finish(std::vector<int16_t>& out);

private:
    core::Status run(const int16_t* in, size_t frames, bool last, std::vector<int16_t>& out);

    int sourceRate_;
    int targetRate_;
    int channels_;
    SRC_STATE* state_ = nullptr;
    std::vector<float> input_;
    std::vector<float> output_;
};

} // namespace media
