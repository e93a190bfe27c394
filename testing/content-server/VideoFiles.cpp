#include "testing/content-server/VideoFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/core/Files.h"

namespace content_server {

namespace fs = std::filesystem;

namespace {

core::Error videoError(const std::string& message, int code = 0) {
    std::string text = message;
    if (code < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, buf, sizeof buf);
        text += ": ";
        text += buf;
    }
    return core::Error{"content_server.video", 1, text};
}

struct OutputDeleter {
    void operator()(AVFormatContext* c) const {
        if (!c) return;
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Draws frame `n`: colour bars that scroll sideways with a light square crossing the picture, so
// consecutive frames differ and a decoded frame is easy to tell from an empty one.
void drawPattern(AVFrame* frame, int n) {
    static const uint8_t bars[7][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                       {106, 202, 222}, {81, 90, 240},  {41, 240, 110}};
    const int w = frame->width;
    const int h = frame->height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int bar = ((x + n * 4) * 7 / w) % 7;
            frame->data[0][y * frame->linesize[0] + x] = bars[bar][0];
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            const int bar = ((x * 2 + n * 4) * 7 / w) % 7;
            frame->data[1][y * frame->linesize[1] + x] = bars[bar][1];
            frame->data[2][y * frame->linesize[2] + x] = bars[bar][2];
        }
    }
    const int side = h / 4;
    const int left = (n * 6) % (w - side);
    const int top = h / 2 - side / 2;
    for (int y = top; y < top + side; ++y) {
        for (int x = left; x < left + side; ++x) {
            frame->data[0][y * frame->linesize[0] + x] = 250;
            frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = 128; // white, whatever bar is behind
            frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = 128;
        }
    }
}

class ClipWriter {
public:
    core::Status write(const std::string& path, const VideoFiles::Clip& clip, bool indexFirst) {
        AVFormatContext* raw = nullptr;
        int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str());
        if (rc < 0 || !raw) return videoError("cannot make an MP4 muxer", rc);
        out_.reset(raw);
        if (auto s = openVideo(clip); !s) return s;
        if (auto s = openAudio(clip); !s) return s;
        if ((rc = avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
            return videoError("cannot write " + path, rc);
        }
        AVDictionary* options = nullptr;
        if (indexFirst) av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(out_.get(), &options);
        av_dict_free(&options);
        if (rc < 0) return videoError("cannot write the MP4 header", rc);

        const int frames = static_cast<int>(std::lround(clip.seconds * VideoFiles::kFramesPerSecond));
        const int64_t samples = static_cast<int64_t>(std::lround(clip.seconds * VideoFiles::kSampleRate));
        int frame = 0;
        int64_t sample = 0;
        // Interleaves the two streams by time so that the file plays while it downloads.
        while (frame < frames || sample < samples) {
            const double videoAt = double(frame) / VideoFiles::kFramesPerSecond;
            const double audioAt = double(sample) / VideoFiles::kSampleRate;
            if (frame < frames && (sample >= samples || videoAt <= audioAt)) {
                if (auto s = sendVideo(frame++); !s) return s;
            } else {
                if (auto s = sendAudio(sample, samples, clip.toneHz); !s) return s;
                sample += audio_->frame_size;
            }
        }
        if (auto s = drain(video_.get(), videoStream_); !s) return s;
        if (auto s = drain(audio_.get(), audioStream_); !s) return s;
        if ((rc = av_write_trailer(out_.get())) < 0) return videoError("cannot finish the MP4", rc);
        out_.reset();
        return core::Status::success();
    }

private:
    core::Status openVideo(const VideoFiles::Clip& clip) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec) return videoError("no MPEG-4 encoder");
        if (clip.width < 16 || clip.height < 16 || clip.width % 2 || clip.height % 2) {
            return videoError("a clip's size must be even and at least 16x16");
        }
        video_.reset(avcodec_alloc_context3(codec));
        video_->width = clip.width;
        video_->height = clip.height;
        video_->time_base = AVRational{1, VideoFiles::kFramesPerSecond};
        video_->framerate = AVRational{VideoFiles::kFramesPerSecond, 1};
        video_->pix_fmt = AV_PIX_FMT_YUV420P;
        video_->gop_size = VideoFiles::kFramesPerSecond; // a key frame a second: seeks land near
        // The sample clips' rate, kept in proportion for larger pictures.
        video_->bit_rate =
            int64_t(200000) * clip.width * clip.height / (VideoFiles::kWidth * VideoFiles::kHeight);
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(video_.get(), codec, nullptr); rc < 0) {
            return videoError("cannot open the video encoder", rc);
        }
        videoStream_ = avformat_new_stream(out_.get(), nullptr);
        avcodec_parameters_from_context(videoStream_->codecpar, video_.get());
        videoStream_->time_base = video_->time_base;
        picture_.reset(av_frame_alloc());
        picture_->format = AV_PIX_FMT_YUV420P;
        picture_->width = clip.width;
        picture_->height = clip.height;
        if (int rc = av_frame_get_buffer(picture_.get(), 0); rc < 0) return videoError("no frame memory", rc);
        return core::Status::success();
    }

    core::Status openAudio(const VideoFiles::Clip&) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return videoError("no AAC encoder");
        audio_.reset(avcodec_alloc_context3(codec));
        audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio_->sample_rate = VideoFiles::kSampleRate;
        av_channel_layout_default(&audio_->ch_layout, 1);
        audio_->bit_rate = 48000;
        audio_->time_base = AVRational{1, VideoFiles::kSampleRate};
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(audio_.get(), codec, nullptr); rc < 0) {
            return videoError("cannot open the audio encoder", rc);
        }
        audioStream_ = avformat_new_stream(out_.get(), nullptr);
        avcodec_parameters_from_context(audioStream_->codecpar, audio_.get());
        audioStream_->time_base = audio_->time_base;
        sound_.reset(av_frame_alloc());
        sound_->format = AV_SAMPLE_FMT_FLTP;
        sound_->sample_rate = VideoFiles::kSampleRate;
        av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
        sound_->nb_samples = audio_->frame_size;
        if (int rc = av_frame_get_buffer(sound_.get(), 0); rc < 0) return videoError("no frame memory", rc);
        return core::Status::success();
    }

    core::Status sendVideo(int n) {
        if (int rc = av_frame_make_writable(picture_.get()); rc < 0) return videoError("no frame", rc);
        drawPattern(picture_.get(), n);
        picture_->pts = n;
        return encode(video_.get(), videoStream_, picture_.get());
    }

    core::Status sendAudio(int64_t first, int64_t total, double hz) {
        if (int rc = av_frame_make_writable(sound_.get()); rc < 0) return videoError("no frame", rc);
        auto* out = reinterpret_cast<float*>(sound_->data[0]);
        for (int i = 0; i < sound_->nb_samples; ++i) {
            const int64_t s = first + i;
            out[i] =
                s < total
                    ? static_cast<float>(0.3 * std::sin(2 * M_PI * hz * double(s) / VideoFiles::kSampleRate))
                    : 0.0f;
        }
        sound_->pts = first;
        return encode(audio_.get(), audioStream_, sound_.get());
    }

    core::Status drain(AVCodecContext* codec, AVStream* stream) { return encode(codec, stream, nullptr); }

    core::Status encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0 && rc != AVERROR_EOF) return videoError("cannot encode", rc);
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        while ((rc = avcodec_receive_packet(codec, packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if ((rc = av_interleaved_write_frame(out_.get(), packet.get())) < 0) {
                return videoError("cannot write a packet", rc);
            }
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return videoError("cannot encode", rc);
        return core::Status::success();
    }

    std::unique_ptr<AVFormatContext, OutputDeleter> out_;
    std::unique_ptr<AVCodecContext, CodecDeleter> video_;
    std::unique_ptr<AVCodecContext, CodecDeleter> audio_;
    std::unique_ptr<AVFrame, FrameDeleter> picture_;
    std::unique_ptr<AVFrame, FrameDeleter> sound_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
};

} // namespace

const std::vector<VideoFiles::Clip>& VideoFiles::clips() {
    static const std::vector<Clip> list = {
        {"pattern-a", 3, 440},
        {"pattern-b", 2, 523.25},
        {"pattern-c", 4, 659.25},
    };
    return list;
}

std::vector<std::string> VideoFiles::names() {
    std::vector<std::string> all;
    for (const auto& c : clips())
        all.push_back(c.name);
    all.emplace_back(kBrokenName);
    all.emplace_back(kTruncatedName);
    return all;
}

std::string VideoFiles::relativePath(const std::string& name) {
    return std::string(kFolder) + "/" + name + ".mp4";
}

const VideoFiles::Clip& VideoFiles::courseClip(uint32_t id) {
    return clips()[id % clips().size()];
}

uint32_t VideoFiles::courseSeconds(uint32_t id) {
    return static_cast<uint32_t>(std::ceil(courseClip(id).seconds));
}

core::Status VideoFiles::encode(const std::string& path, const Clip& clip, bool indexFirst) {
    // Only failures matter here, and they come back as errors.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    ClipWriter writer;
    return writer.write(path, clip, indexFirst);
}

core::Status VideoFiles::ensure(const std::string& dataDir) {
    const fs::path root(dataDir);
    std::error_code ec;
    fs::create_directories(root / kFolder, ec);
    if (ec) return videoError("cannot create " + (root / kFolder).string());
    auto missing = [&](const std::string& name) { return !fs::exists(root / relativePath(name), ec); };
    for (const auto& clip : clips()) {
        if (!missing(clip.name)) continue;
        const fs::path target = root / relativePath(clip.name);
        const fs::path part = target.string() + ".part";
        if (auto s = encode(part.string(), clip); !s) {
            fs::remove(part, ec);
            return s;
        }
        fs::rename(part, target, ec);
        if (ec) return videoError("cannot rename " + part.string());
    }
    if (missing(kBrokenName)) {
        const std::string text = "This is a text file, not a video.\n";
        if (auto s = core::files::writeAtomically((root / relativePath(kBrokenName)).string(), text); !s) {
            return s;
        }
    }
    if (missing(kTruncatedName)) {
        const fs::path whole = root / (relativePath(kTruncatedName) + ".whole");
        if (auto s = encode(whole.string(), clips().front(), false); !s) {
            fs::remove(whole, ec);
            return s;
        }
        auto bytes = core::files::readAll(whole.string());
        fs::remove(whole, ec);
        if (!bytes) return videoError("cannot read " + whole.string());
        bytes->resize(bytes->size() / 2);
        if (auto s = core::files::writeAtomically((root / relativePath(kTruncatedName)).string(), *bytes);
            !s) {
            return s;
        }
    }
    return core::Status::success();
}

} // namespace content_server
