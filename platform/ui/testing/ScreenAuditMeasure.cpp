// The measures behind the screen audit's rules: contrast on pixels, what a text is written in, what a
// control reads as.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/testing/ScreenAudit.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

namespace ui {

// Named after the file rather than anonymous: unity batches put it beside other files of the folder.
namespace screen_audit_measure {

// A pixel belongs to the text when the two frames differ there by more than this (the sum of the three
// channel differences, 0 to 765): lets through the faintest antialiased edges, which the share below
// leaves out again.
constexpr int kTextPixelDifference = 6;
// The share of text pixels, most contrasting first, whose weakest decides: the cores of the strokes rather
// than their antialiased edges, which lie between text and background and would make any text look faint.
constexpr double kStrokeShare = 0.1;
// Areas larger than this many pixels are read at every other pixel each way: drawn at two pixels a point,
// a stroke is still met several times, and the shares stay what they are.
constexpr int kSampledArea = 2048;

std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (extra == 9 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
            ++i; // a stray or cut-off byte: skipped
            continue;
        }
        char32_t cp = extra == 0 ? c : (c & (0x3Fu >> extra));
        for (size_t k = 1; k <= extra; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Letters and digits: Latin (with accents), Greek, Cyrillic, kana, Han, Hangul, full-width forms.
bool isReadable(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    return (c >= 0xC0 && c <= 0x52F) || (c >= 0x3040 && c <= 0x30FF) || isHan(c) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF10 && c <= 0xFF5A);
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Latin words that Chinese screens show as they are: names people know them by, and units.
bool isCommonLatinWord(std::string word) {
    static constexpr std::array<const char*, 13> kCommon = {
        "VIP", "SVIP", "MB", "KB", "GB", "QQ", "APP", "WIFI", "WI-FI", "DIY", "IPHONE", "IPAD", "IOS"};
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return std::find(kCommon.begin(), kCommon.end(), word) != kCommon.end();
}

// Each channel's share of relative luminance, by its 8-bit value: the sRGB curve undone, times the
// channel's weight.
struct LuminanceTables {
    std::array<float, 256> red{}, green{}, blue{};
    LuminanceTables() {
        for (size_t i = 0; i < 256; ++i) {
            const double c = static_cast<double>(i) / 255.0;
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            red[i] = static_cast<float>(0.2126 * linear);
            green[i] = static_cast<float>(0.7152 * linear);
            blue[i] = static_cast<float>(0.0722 * linear);
        }
    }
};

// Made when the program starts, so that reading them needs no guard on the hot path.
const LuminanceTables screenAuditLuminanceTables;

// Relative luminance of a pixel, un-premultiplied (a translucent pixel counts by its own colour).
inline float luminance(uint32_t argb) {
    const LuminanceTables& t = screenAuditLuminanceTables;
    const unsigned a = argb >> 24;
    unsigned r = (argb >> 16) & 0xFFu, g = (argb >> 8) & 0xFFu, b = argb & 0xFFu;
    if (a != 255 && a != 0) [[unlikely]] {
        r = std::min(255u, r * 255u / a);
        g = std::min(255u, g * 255u / a);
        b = std::min(255u, b * 255u / a);
    }
    return t.red[r] + t.green[g] + t.blue[b];
}

double ratioOf(double l1, double l2) {
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

struct Pixels {
    const unsigned char* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;

    explicit Pixels(const Image& image) {
        cairo_surface_t* s = image.surface();
        cairo_surface_flush(s);
        data = cairo_image_surface_get_data(s);
        stride = cairo_image_surface_get_stride(s);
        width = cairo_image_surface_get_width(s);
        height = cairo_image_surface_get_height(s);
    }
    const uint32_t* row(int y) const {
        return reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    }
};

// Pixels counted by luminance in fine bins, with one pixel kept per bin to stand for it.
class LuminanceHistogram {
public:
    static constexpr size_t kBins = 1024;
    std::array<uint32_t, kBins> count{};
    std::array<uint32_t, kBins> sample{};
    uint32_t total = 0;

    void add(uint32_t pixel) {
        // Runs of one colour (a stroke's core, a plain background) are common: their bin is known.
        if (pixel != lastPixel_ || total == 0) {
            lastPixel_ = pixel;
            const float scaled = luminance(pixel) * static_cast<float>(kBins - 1) + 0.5f;
            lastBin_ = std::min(kBins - 1, static_cast<size_t>(std::max(scaled, 0.0f)));
            sample[lastBin_] = pixel;
        }
        ++count[lastBin_];
        ++total;
    }
    // A pixel of the bin holding the pixel of this rank (0: the darkest).
    uint32_t sampleAtRank(uint32_t rank) const;

private:
    uint32_t lastPixel_ = 0;
    size_t lastBin_ = 0;
};

uint32_t LuminanceHistogram::sampleAtRank(uint32_t rank) const {
    uint32_t below = 0;
    for (size_t i = 0; i < kBins; ++i) {
        below += count[i];
        if (below > rank) {
            return sample[i];
        }
    }
    return 0;
}

// The commonest pixel of a non-empty list.
uint32_t commonest(std::vector<uint32_t> pixels) {
    std::sort(pixels.begin(), pixels.end());
    uint32_t best = pixels.front();
    size_t bestRun = 0, run = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        run = i > 0 && pixels[i] == pixels[i - 1] ? run + 1 : 1;
        if (run > bestRun) {
            bestRun = run;
            best = pixels[i];
        }
    }
    return best;
}

// A colour drawn over an opaque pixel, as the pixel it makes.
uint32_t over(const Color& c, uint32_t behind) {
    auto mix = [&](double own, unsigned shift) {
        const double under = static_cast<double>((behind >> shift) & 0xFFu);
        return static_cast<uint32_t>(
            std::lround(std::clamp(own * 255 * c.alpha() + under * (1 - c.alpha()), 0.0, 255.0)));
    };
    return 0xFF000000u | mix(c.red(), 16) << 16 | mix(c.green(), 8) << 8 | mix(c.blue(), 0);
}

int channelDifference(uint32_t a, uint32_t b) {
    int sum = 0;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        sum += std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu));
    }
    return sum;
}

} // namespace screen_audit_measure

double contrastRatio(uint32_t argb1, uint32_t argb2) {
    return screen_audit_measure::ratioOf(screen_audit_measure::luminance(argb1),
                                         screen_audit_measure::luminance(argb2));
}

TextContrast measureTextContrast(const Image& withText, const Image& withoutText, const Rect& area) {
    using namespace screen_audit_measure;
    const Pixels a(withText), b(withoutText);
    const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
    auto clampTo = [](double v, int hi) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi)));
    };
    const int x0 = clampTo(std::floor(area.minX()), width), x1 = clampTo(std::ceil(area.maxX()), width);
    const int y0 = clampTo(std::floor(area.minY()), height), y1 = clampTo(std::ceil(area.maxY()), height);

    // Counted by luminance, not kept pixel by pixel: most of a text's box is background, equal in both
    // frames, and passes with one comparison.
    LuminanceHistogram strokes, behind;
    const int step = (x1 - x0) * (y1 - y0) > kSampledArea ? 2 : 1;
    for (int y = y0; y < y1; y += step) {
        const uint32_t* rowA = a.row(y);
        const uint32_t* rowB = b.row(y);
        for (int x = x0; x < x1; x += step) {
            if (rowA[x] != rowB[x] && channelDifference(rowA[x], rowB[x]) > kTextPixelDifference) {
                strokes.add(rowA[x]);
                behind.add(rowB[x]);
            }
        }
    }
    TextContrast out;
    out.textPixels = static_cast<int>(strokes.total);
    if (strokes.total == 0) {
        // The text changed nothing: what lies there is all background.
        for (int y = y0; y < y1; y += step) {
            for (int x = x0; x < x1; x += step) {
                behind.add(b.row(y)[x]);
            }
        }
    }
    if (behind.total == 0) {
        return out;
    }
    out.background = behind.sampleAtRank(behind.total / 2);
    if (strokes.total == 0) {
        out.ratio = 1;
        return out;
    }
    const double background = luminance(out.background);
    // The bins by their contrast with the background, strongest first, down to the share that decides.
    std::vector<std::pair<double, size_t>> bins;
    for (size_t i = 0; i < strokes.count.size(); ++i) {
        if (strokes.count[i] != 0) {
            bins.emplace_back(ratioOf(luminance(strokes.sample[i]), background), i);
        }
    }
    std::sort(bins.begin(), bins.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    const auto rank = static_cast<uint32_t>(static_cast<double>(strokes.total) * kStrokeShare);
    uint32_t seen = 0;
    for (const auto& [ratio, bin] : bins) {
        seen += strokes.count[bin];
        if (seen > rank) {
            out.ratio = ratio;
            out.text = strokes.sample[bin];
            break;
        }
    }
    return out;
}

bool isTextCovered(const DrawnText& text, const Image& withoutText, double contrastMinimum) {
    using namespace screen_audit_measure;
    const Pixels now(withoutText);
    const DrawnText::Samples& under = text.underneath;
    std::vector<uint32_t> behind = under.pixels;
    size_t changed = 0, read = 0;
    for (int r = 0; r < under.rows; ++r) {
        const int y = under.y0 + r * under.step;
        for (int c = 0; c < under.columns; ++c) {
            const int x = under.x0 + c * under.step;
            if (x >= 0 && y >= 0 && x < now.width && y < now.height) {
                changed += now.row(y)[x] != under.pixels[static_cast<size_t>(r * under.columns + c)] ? 1 : 0;
                ++read;
            }
        }
    }
    if (read > 0 && changed * 2 > read) {
        return true;
    }
    if (behind.empty()) {
        // Not known what lay under it when drawn: what lies there now stands for it.
        const Rect shown = text.ink.intersection(text.box).intersection(text.clip);
        for (double y = std::floor(shown.minY()); y < shown.maxY(); y += 4) {
            for (double x = std::floor(shown.minX()); x < shown.maxX(); x += 4) {
                if (x >= 0 && y >= 0 && x < now.width && y < now.height) {
                    behind.push_back(now.row(static_cast<int>(y))[static_cast<int>(x)]);
                }
            }
        }
        if (behind.empty()) {
            return false;
        }
    }
    const uint32_t background = commonest(std::move(behind)) | 0xFF000000u;
    return contrastRatio(over(text.color, background), background) >= contrastMinimum;
}

std::string foreignLatinWord(const std::string& text) {
    using screen_audit_measure::isCommonLatinWord;
    using screen_audit_measure::isLetter;
    size_t i = 0;
    while (i < text.size()) {
        if (!isLetter(text[i])) {
            ++i;
            continue;
        }
        size_t end = i, letters = 0;
        while (end < text.size() && (isLetter(text[end]) || (text[end] == '-' && end + 1 < text.size() &&
                                                             isLetter(text[end + 1])))) {
            letters += isLetter(text[end]) ? 1 : 0;
            ++end;
        }
        std::string word = text.substr(i, end - i);
        if (letters >= 3 && !isCommonLatinWord(word)) {
            return word;
        }
        i = end;
    }
    return {};
}

bool hasReadableCharacters(const std::string& text) {
    auto cps = screen_audit_measure::codePoints(text);
    return std::any_of(cps.begin(), cps.end(), screen_audit_measure::isReadable);
}

bool hasChineseCharacters(const std::string& text) {
    auto cps = screen_audit_measure::codePoints(text);
    return std::any_of(cps.begin(), cps.end(), screen_audit_measure::isHan);
}

bool readsAsWayBack(View& v) {
    static const char* kTitles[] = {"返回", "关闭", "取消", "完成"};
    auto titled = [](const std::string& s) {
        return std::any_of(std::begin(kTitles), std::end(kTitles), [&s](const char* t) { return s == t; });
    };
    auto pictured = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return name.find("back") != std::string::npos || name.find("close") != std::string::npos;
    };
    std::vector<View*> stack{&v};
    while (!stack.empty()) {
        View* x = stack.back();
        stack.pop_back();
        if (auto* b = dynamic_cast<Button*>(x);
            b && (titled(b->currentTitle()) || pictured(b->currentImageName()) ||
                  pictured(b->currentBackgroundImageName()))) {
            return true;
        }
        if (auto* l = dynamic_cast<Label*>(x); l && titled(l->text())) {
            return true;
        }
        for (const ViewText& t : x->ownTexts()) {
            if (titled(t.text)) {
                return true;
            }
        }
        if (auto* i = dynamic_cast<ImageView*>(x); i && pictured(i->imageName())) {
            return true;
        }
        for (const auto& sub : x->subviews()) {
            if (!sub->isHidden()) {
                stack.push_back(sub.get());
            }
        }
    }
    return false;
}

} // namespace ui
