#include "app/recording/MWPcmBlockReader.h"

#include <algorithm>

core::Status MWPcmBlockReader::open(const std::string& path) {
    path_ = path;
    reader_.close();
    auto status = reader_.open(path);
    pending_.clear();
    pendingAt_ = 0;
    atEnd_ = false;
    resampler_.reset();
    return status;
}

core::Status MWPcmBlockReader::reopen() {
    const int rate = rate_;
    const int channels = channels_;
    auto status = open(path_);
    if (status && rate > 0) setClientFormat(rate, channels);
    return status;
}

void MWPcmBlockReader::setClientFormat(int sampleRate, int channels) {
    rate_ = sampleRate;
    channels_ = channels;
    resampler_.reset();
    if (sampleRate != fileSampleRate()) {
        resampler_ = std::make_unique<media::StreamResampler>(fileSampleRate(), sampleRate, fileChannels());
    }
}

size_t MWPcmBlockReader::read(size_t frames, std::vector<int16_t>& out) {
    const size_t fileCh = size_t(std::max(1, fileChannels()));
    size_t got = 0;
    const int16_t* src = nullptr;
    if (!resampler_ && size_t(channels_) == fileCh) {
        // Already in the client format: straight into the caller's buffer.
        out.resize(frames * fileCh);
        got = reader_.read(out.data(), frames);
        out.resize(got * fileCh);
        return got;
    }
    if (!resampler_) {
        fileBlock_.resize(frames * fileCh);
        got = reader_.read(fileBlock_.data(), frames);
        src = fileBlock_.data();
    } else {
        // Resample file blocks until a block's worth is pending or the file ends.
        while ((pending_.size() - pendingAt_) / fileCh < frames && !atEnd_) {
            const size_t want =
                std::max<size_t>(64, size_t(double(frames) * fileSampleRate() / std::max(1, rate_)) + 1);
            fileBlock_.resize(want * fileCh);
            const size_t n = reader_.read(fileBlock_.data(), want);
            if (pendingAt_ > 0) {
                pending_.erase(pending_.begin(), pending_.begin() + long(pendingAt_));
                pendingAt_ = 0;
            }
            if (n == 0) {
                atEnd_ = true;
                (void)resampler_->finish(pending_);
            } else if (!resampler_->process(fileBlock_.data(), n, pending_)) {
                atEnd_ = true;
            }
        }
        got = std::min(frames, (pending_.size() - pendingAt_) / fileCh);
        src = pending_.data() + pendingAt_;
        pendingAt_ += got * fileCh;
    }
    out.resize(got * size_t(channels_));
    if (size_t(channels_) == fileCh) {
        std::copy(src, src + got * fileCh, out.begin());
    } else {
        // Mono to stereo: both output channels from input channel 0.
        for (size_t f = 0; f < got; ++f) {
            for (int c = 0; c < channels_; ++c)
                out[f * size_t(channels_) + size_t(c)] = src[f * fileCh];
        }
    }
    return got;
}
