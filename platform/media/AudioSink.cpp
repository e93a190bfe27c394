/*
 * Holds the process-wide sink maker behind a mutex and implements two sinks. NullSink only records
 * the format and counts frames in atomics, while WavFileSink passes samples to its writer under a
 * lock.
 */
#include "platform/media/AudioSink.h"

namespace media {

namespace {

struct DefaultSinkMaker {
    std::mutex mutex;
    SinkFactory factory;
};

// Never destroyed: queues are made on any thread, up to the end of the process.
DefaultSinkMaker& defaultSinkMaker() {
    static auto* maker = new DefaultSinkMaker;
    return *maker;
}

} // namespace

void setDefaultSinkFactory(SinkFactory factory) {
    auto& maker = defaultSinkMaker();
    std::lock_guard<std::mutex> lock(maker.mutex);
    maker.factory = std::move(factory);
}

std::shared_ptr<AudioSink> makeDefaultSink() {
    SinkFactory factory;
    {
        auto& maker = defaultSinkMaker();
        std::lock_guard<std::mutex> lock(maker.mutex);
        // Copied under the lock but called after it is released, so a factory that itself calls
        // setDefaultSinkFactory() does not deadlock.
        factory = maker.factory;
    }
    std::shared_ptr<AudioSink> sink = factory ? factory() : nullptr;
    return sink ? sink : std::make_shared<NullSink>();
}

core::Status NullSink::open(int sampleRate, int channels) {
    sampleRate_ = sampleRate;
    channels_ = channels;
    return {};
}

core::Status NullSink::write(const int16_t*, size_t frames) {
    // The count runs on across open() calls, which do not reset it.
    framesWritten_ += frames;
    return {};
}

core::Status WavFileSink::open(int sampleRate, int channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Opening again with an unchanged format keeps the file and the samples already in it.
    if (writer_.isOpen() && sampleRate == sampleRate_ && channels == channels_) return {};
    sampleRate_ = sampleRate;
    channels_ = channels;
    return writer_.open(path_, sampleRate, channels);
}

core::Status WavFileSink::write(const int16_t* samples, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.append(samples, frames);
}

void WavFileSink::close() {
    // The destructor also calls this, so finish() runs a second time after an explicit close().
    std::lock_guard<std::mutex> lock(mutex_);
    (void)writer_.finish();
}

uint64_t WavFileSink::framesWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.framesWritten();
}

} // namespace media
