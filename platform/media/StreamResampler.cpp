/*
 * Converts interleaved 16-bit samples by way of floats, which is what src_process works on.
 * process() and finish() both go through run(), which reuses two scratch buffers and appends to
 * the caller's vector. The filter's memory in state_ carries over between calls, so the pieces of
 * a stream must come in order.
 */
#include "platform/media/StreamResampler.h"

#include <samplerate.h>

namespace media {

namespace {
constexpr const char* kResamplerDomain = "media.resampler";
}

StreamResampler::StreamResampler(int sourceRate, int targetRate, int channels)
    : sourceRate_(sourceRate), targetRate_(targetRate), channels_(channels) {
    // state_ stays null here, as when src_new fails, and run() then answers with an error.
    if (sourceRate <= 0 || targetRate <= 0 || channels <= 0) return;
    int error = 0;
    state_ = src_new(SRC_SINC_FASTEST, channels, &error);
}

StreamResampler::~StreamResampler() {
    if (state_) src_delete(state_);
}

core::Status StreamResampler::process(const int16_t* in, size_t frames, std::vector<int16_t>& out) {
    return run(in, frames, false, out);
}

core::Status StreamResampler::finish(std::vector<int16_t>& out) {
    auto status = run(nullptr, 0, true, out);
    // Clears the filter even after an error, so the next stream does not begin with this one's
    // tail.
    if (state_) src_reset(state_);
    return status;
}

core::Status StreamResampler::run(const int16_t* in, size_t frames, bool last, std::vector<int16_t>& out) {
    if (!state_) return core::Error{kResamplerDomain, 1, "unusable rates or channels"};
    if (passThrough()) {
        if (frames) out.insert(out.end(), in, in + frames * size_t(channels_));
        return {};
    }
    const double ratio = double(targetRate_) / double(sourceRate_);
    input_.resize(frames * size_t(channels_));
    if (frames) src_short_to_float_array(in, input_.data(), int(input_.size()));
    // Room for the converted input plus what the filter may release at the end.
    const size_t room = size_t(double(frames) * ratio) + 256;
    // From 22050 to 11025 Hz, 1000 frames get room for 500 + 256 = 756 in each pass.
    output_.resize(room * size_t(channels_));
    SRC_DATA data{};
    data.data_in = input_.data();
    data.input_frames = long(frames);
    data.src_ratio = ratio;
    data.end_of_input = last ? 1 : 0;
    for (;;) {
        data.data_out = output_.data();
        data.output_frames = long(room);
        if (int rc = src_process(state_, &data); rc != 0) {
            return core::Error{kResamplerDomain, 2, src_strerror(rc)};
        }
        if (data.output_frames_gen > 0) {
            const size_t samples = size_t(data.output_frames_gen) * size_t(channels_);
            const size_t at = out.size();
            out.resize(at + samples);
            src_float_to_short_array(output_.data(), out.data() + at, int(samples));
        }
        data.data_in += data.input_frames_used * channels_;
        data.input_frames -= data.input_frames_used;
        // Without the end flag the loop stops once the input is used up; with it, it goes on until
        // a pass yields nothing, as the tail may take several.
        if (data.input_frames <= 0 && (!last || data.output_frames_gen == 0)) break;
    }
    return {};
}

} // namespace media
