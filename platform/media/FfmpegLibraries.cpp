// FFmpeg's libraries are loaded when the first FFmpeg function is called, not when the program starts.
//
// Linked the usual way, the five libraries bring some sixty more with them (codecs, hardware and image
// libraries), and loading and relocating them is the larger part of the program's start-up, paid at every
// launch although only a video or a live stream uses them. So the functions that FfmpegSource calls are
// defined here, each with the declaration of FFmpeg's own header (the compiler refuses a definition that
// differs from it), and each forwards to the library's function, looked up once on first use
// (core::LazyLibrary). platform_media does not link the libraries.
//
// A function that FfmpegSource starts to call needs its forwarder here. Without one the link still works:
// the libraries are linked "as needed" and the missing function comes from them, but then they load at
// start again (bench/StartupBench counts the shared libraries loaded at start).
//
// A library that cannot be loaded is what a missing library is to the dynamic loader: the program says
// which and ends (a broken installation; there is no partial way on without it).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstddef>

#include "platform/core/LazyLibrary.h"

namespace media::ffmpeg_libraries {

enum class Library { Util, Codec, Format, Scale, Resample };

const char* fileName(Library library) {
    switch (library) {
    case Library::Util:
        return "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
    case Library::Codec:
        return "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
    case Library::Format:
        return "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
    case Library::Scale:
        return "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
    case Library::Resample:
        return "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
    }
    return "";
}

core::LazyLibrary& library(Library which) {
    static core::LazyLibrary libraries[] = {
        {fileName(Library::Util), "FFmpeg"},     {fileName(Library::Codec), "FFmpeg"},
        {fileName(Library::Format), "FFmpeg"},   {fileName(Library::Scale), "FFmpeg"},
        {fileName(Library::Resample), "FFmpeg"},
    };
    return libraries[static_cast<size_t>(which)];
}

} // namespace media::ffmpeg_libraries

#define STORYAPP_FFMPEG(which, function)                                                                     \
    core::forwardTo<&function>(media::ffmpeg_libraries::library(media::ffmpeg_libraries::Library::which),    \
                               #function)

extern "C" {

// libavutil
void av_channel_layout_default(AVChannelLayout* ch_layout, int nb_channels) {
    STORYAPP_FFMPEG(Util, av_channel_layout_default)(ch_layout, nb_channels);
}
void av_dict_free(AVDictionary** m) {
    STORYAPP_FFMPEG(Util, av_dict_free)(m);
}
int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags) {
    return STORYAPP_FFMPEG(Util, av_dict_set)(pm, key, value, flags);
}
int av_dict_set_int(AVDictionary** pm, const char* key, int64_t value, int flags) {
    return STORYAPP_FFMPEG(Util, av_dict_set_int)(pm, key, value, flags);
}
AVFrame* av_frame_alloc(void) {
    return STORYAPP_FFMPEG(Util, av_frame_alloc)();
}
void av_frame_free(AVFrame** frame) {
    STORYAPP_FFMPEG(Util, av_frame_free)(frame);
}
void av_frame_unref(AVFrame* frame) {
    STORYAPP_FFMPEG(Util, av_frame_unref)(frame);
}
void av_log_set_level(int level) {
    STORYAPP_FFMPEG(Util, av_log_set_level)(level);
}
char* av_strdup(const char* s) {
    return STORYAPP_FFMPEG(Util, av_strdup)(s);
}
int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
    return STORYAPP_FFMPEG(Util, av_strerror)(errnum, errbuf, errbuf_size);
}

// libavcodec
AVPacket* av_packet_alloc(void) {
    return STORYAPP_FFMPEG(Codec, av_packet_alloc)();
}
void av_packet_free(AVPacket** pkt) {
    STORYAPP_FFMPEG(Codec, av_packet_free)(pkt);
}
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
    return STORYAPP_FFMPEG(Codec, avcodec_alloc_context3)(codec);
}
void avcodec_flush_buffers(AVCodecContext* avctx) {
    STORYAPP_FFMPEG(Codec, avcodec_flush_buffers)(avctx);
}
void avcodec_free_context(AVCodecContext** avctx) {
    STORYAPP_FFMPEG(Codec, avcodec_free_context)(avctx);
}
int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
    return STORYAPP_FFMPEG(Codec, avcodec_open2)(avctx, codec, options);
}
int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par) {
    return STORYAPP_FFMPEG(Codec, avcodec_parameters_to_context)(codec, par);
}
int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame) {
    return STORYAPP_FFMPEG(Codec, avcodec_receive_frame)(avctx, frame);
}
int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt) {
    return STORYAPP_FFMPEG(Codec, avcodec_send_packet)(avctx, avpkt);
}

// libavformat
int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                        const AVCodec** decoder_ret, int flags) {
    return STORYAPP_FFMPEG(Format, av_find_best_stream)(ic, type, wanted_stream_nb, related_stream,
                                                        decoder_ret, flags);
}
AVRational av_guess_frame_rate(AVFormatContext* ctx, AVStream* stream, AVFrame* frame) {
    return STORYAPP_FFMPEG(Format, av_guess_frame_rate)(ctx, stream, frame);
}
int av_read_frame(AVFormatContext* s, AVPacket* pkt) {
    return STORYAPP_FFMPEG(Format, av_read_frame)(s, pkt);
}
AVFormatContext* avformat_alloc_context(void) {
    return STORYAPP_FFMPEG(Format, avformat_alloc_context)();
}
void avformat_close_input(AVFormatContext** s) {
    STORYAPP_FFMPEG(Format, avformat_close_input)(s);
}
int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
    return STORYAPP_FFMPEG(Format, avformat_find_stream_info)(ic, options);
}
int avformat_network_init(void) {
    return STORYAPP_FFMPEG(Format, avformat_network_init)();
}
int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt,
                        AVDictionary** options) {
    return STORYAPP_FFMPEG(Format, avformat_open_input)(ps, url, fmt, options);
}
int avformat_seek_file(AVFormatContext* s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts,
                       int flags) {
    return STORYAPP_FFMPEG(Format, avformat_seek_file)(s, stream_index, min_ts, ts, max_ts, flags);
}
int avio_feof(AVIOContext* s) {
    return STORYAPP_FFMPEG(Format, avio_feof)(s);
}

// libswresample
int swr_alloc_set_opts2(struct SwrContext** ps, AVChannelLayout* out_ch_layout,
                        enum AVSampleFormat out_sample_fmt, int out_sample_rate,
                        AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate,
                        int log_offset, void* log_ctx) {
    return STORYAPP_FFMPEG(Resample, swr_alloc_set_opts2)(ps, out_ch_layout, out_sample_fmt, out_sample_rate,
                                                          in_ch_layout, in_sample_fmt, in_sample_rate,
                                                          log_offset, log_ctx);
}
int swr_convert(struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count) {
    return STORYAPP_FFMPEG(Resample, swr_convert)(s, out, out_count, in, in_count);
}
void swr_free(struct SwrContext** s) {
    STORYAPP_FFMPEG(Resample, swr_free)(s);
}
int swr_get_out_samples(struct SwrContext* s, int in_samples) {
    return STORYAPP_FFMPEG(Resample, swr_get_out_samples)(s, in_samples);
}
int swr_init(struct SwrContext* s) {
    return STORYAPP_FFMPEG(Resample, swr_init)(s);
}

// libswscale
void sws_freeContext(struct SwsContext* swsContext) {
    STORYAPP_FFMPEG(Scale, sws_freeContext)(swsContext);
}
struct SwsContext* sws_getCachedContext(struct SwsContext* context, int srcW, int srcH,
                                        enum AVPixelFormat srcFormat, int dstW, int dstH,
                                        enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                                        SwsFilter* dstFilter, const double* param) {
    return STORYAPP_FFMPEG(Scale, sws_getCachedContext)(context, srcW, srcH, srcFormat, dstW, dstH, dstFormat,
                                                        flags, srcFilter, dstFilter, param);
}
int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
              int srcSliceH, uint8_t* const dst[], const int dstStride[]) {
    return STORYAPP_FFMPEG(Scale, sws_scale)(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}

} // extern "C"

#undef STORYAPP_FFMPEG
