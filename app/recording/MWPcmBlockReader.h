#pragma once
// MWPcmBlockReader: reads a PCM file of the recordings (a WAVE file, samples anywhere after its header) in
// blocks, in the mixer's client format: the mix rate (resampled on the fly when the file has another rate)
// and the output channel count (a mono file copied to both channels). Nothing is read whole.
//
// Thread contract: one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/media/AudioFile.h"
#include "platform/media/StreamResampler.h"

class MWPcmBlockReader {
public:
    // Opens the file and reads its format; fails for a missing or unreadable file.
    core::Status open(const std::string& path);
    // The file's own format.
    int fileSampleRate() const { return reader_.info().sampleRate; }
    int fileChannels() const { return reader_.info().channels; }
    int fileBytesPerFrame() const { return 2 * fileChannels(); }
    // The format blocks come out in. Channels must be 1 or 2 and not fewer than the file's.
    void setClientFormat(int sampleRate, int channels);
    // Reads up to `frames` frames in the client format into `out` (resized to frames x channels); answers
    // the frames read, 0 at the end.
    size_t read(size_t frames, std::vector<int16_t>& out);
    // Back to the start (the file is opened again).
    core::Status reopen();

private:
    std::string path_;
    media::WavReader reader_;
    int rate_ = 0;
    int channels_ = 0;
    std::unique_ptr<media::StreamResampler> resampler_;
    std::vector<int16_t> fileBlock_;
    std::vector<int16_t> pending_; // resampled frames at the file's channel count, not yet handed out
    size_t pendingAt_ = 0;         // samples of pending_ already handed out
    bool atEnd_ = false;
};
