#include "tools/suitgen/SuitPackage.h"

#include <cairo.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/PropertyList.h"

namespace suitpack {

namespace {

constexpr double kTau = 6.283185307179586;

// ---- Zip writing ----

struct ZipCloser {
    zipFile zip = nullptr;
    ~ZipCloser() {
        if (zip) zipClose(zip, nullptr);
    }
};

// ---- Drawing ----

void colour(cairo_t* cr, unsigned c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                          alpha);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void drawShape(cairo_t* cr, int w, int h, unsigned seed, int shape) {
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.42;
    switch (shape) {
    case 0: { // a landscape: sky, sun glow, two hills
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(sky, 0, ((seed >> 16) & 0xff) / 255.0, ((seed >> 8) & 0xff) / 255.0,
                                         (seed & 0xff) / 255.0);
        cairo_pattern_add_color_stop_rgb(sky, 1, 1, 1, 0.92);
        cairo_set_source(cr, sky);
        cairo_paint(cr);
        cairo_pattern_destroy(sky);
        colour(cr, 0x7CC46A);
        cairo_move_to(cr, 0, h * 0.72);
        cairo_curve_to(cr, w * 0.3, h * 0.6, w * 0.55, h * 0.82, w, h * 0.66);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_fill(cr);
        colour(cr, 0x5AA64E);
        cairo_move_to(cr, 0, h * 0.85);
        cairo_curve_to(cr, w * 0.4, h * 0.76, w * 0.7, h * 0.92, w, h * 0.82);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_fill(cr);
        break;
    }
    case 1: // a disc with rays (sun, moon)
        colour(cr, seed);
        for (int i = 0; i < 12; ++i) {
            const double a = kTau * i / 12;
            cairo_move_to(cr, cx + std::cos(a) * r * 0.7, cy + std::sin(a) * r * 0.7);
            cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
        }
        cairo_set_line_width(cr, r * 0.08);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, r * 0.6, 0, kTau);
        cairo_fill(cr);
        break;
    case 2: // a tree
        colour(cr, 0x8B5A2B);
        cairo_rectangle(cr, cx - w * 0.08, h * 0.55, w * 0.16, h * 0.45);
        cairo_fill(cr);
        colour(cr, seed);
        cairo_arc(cr, cx, h * 0.35, w * 0.45, 0, kTau);
        cairo_fill(cr);
        break;
    case 3: // a cloud
        colour(cr, seed, 0.95);
        cairo_arc(cr, w * 0.3, h * 0.6, h * 0.25, 0, kTau);
        cairo_arc(cr, w * 0.5, h * 0.45, h * 0.32, 0, kTau);
        cairo_arc(cr, w * 0.72, h * 0.6, h * 0.24, 0, kTau);
        cairo_fill(cr);
        break;
    case 4: // a bird, wings up
    case 5: // a bird, wings down
        colour(cr, seed);
        cairo_arc(cr, cx, cy, h * 0.22, 0, kTau);
        cairo_fill(cr);
        cairo_set_line_width(cr, h * 0.1);
        cairo_move_to(cr, w * 0.1, shape == 4 ? h * 0.15 : h * 0.85);
        cairo_line_to(cr, cx, cy);
        cairo_line_to(cr, w * 0.9, shape == 4 ? h * 0.15 : h * 0.85);
        cairo_stroke(cr);
        break;
    case 6: { // a flower
        colour(cr, 0x3E8E3E);
        cairo_rectangle(cr, cx - w * 0.04, cy, w * 0.08, h / 2.0);
        cairo_fill(cr);
        colour(cr, seed);
        for (int i = 0; i < 6; ++i) {
            const double a = kTau * i / 6;
            cairo_arc(cr, cx + std::cos(a) * r * 0.45, cy * 0.9 + std::sin(a) * r * 0.45, r * 0.3, 0, kTau);
            cairo_fill(cr);
        }
        colour(cr, 0xFFD23F);
        cairo_arc(cr, cx, cy * 0.9, r * 0.25, 0, kTau);
        cairo_fill(cr);
        break;
    }
    case 7: { // a star
        colour(cr, seed);
        for (int i = 0; i < 10; ++i) {
            const double a = kTau * i / 10 - kTau / 4;
            const double rr = i % 2 ? r * 0.45 : r;
            if (i == 0)
                cairo_move_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
            else
                cairo_line_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    }
    case 8: // a windmill's sails
        colour(cr, seed);
        for (int i = 0; i < 4; ++i) {
            const double a = kTau * i / 4;
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
            cairo_line_to(cr, cx + std::cos(a + 0.5) * r * 0.8, cy + std::sin(a + 0.5) * r * 0.8);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        break;
    default: // an icon: a rounded tile
        colour(cr, seed);
        cairo_arc(cr, cx, cy, r, 0, kTau);
        cairo_fill(cr);
        colour(cr, 0xFFFFFF, 0.8);
        cairo_arc(cr, cx, cy, r * 0.45, 0, kTau);
        cairo_fill(cr);
        break;
    }
}

// ---- Manifests ----

std::string rect(double x, double y, double w, double h) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "{{%g, %g}, {%g, %g}}", x, y, w, h);
    return buf;
}

// The 4-inch screen is 88 points taller: frames low on the screen move down with it.
core::Json frames(double x, double y, double w, double h, bool fullHeight = false) {
    const double y5 = y > 240 ? y + 88 : y;
    return {{"frame_4", rect(x, y, w, h)}, {"frame_5", rect(x, y5, w, fullHeight ? h + 88 : h)}};
}

core::Json imageObject(int id, const std::string& picture, double x, double y, double w, double h,
                       bool fullHeight = false) {
    core::Json o = frames(x, y, w, h, fullHeight);
    o["object_id"] = id;
    o["object_type"] = 1;
    o["default_image_path"] = picture;
    o["iphone4_cut_frame"] = rect(0, 0, 0, 0);
    return o;
}

core::Json touchObject(int id, double x, double y, double w, double h, int execute, std::vector<int> events) {
    core::Json o = frames(x, y, w, h);
    o["object_id"] = id;
    o["object_type"] = 2;
    o["execute_type"] = execute;
    o["event_ids"] = events;
    return o;
}

core::Json event(int id, int type, int object, bool autoRun, int repeat) {
    return {{"event_id", id},
            {"event_type", type},
            {"object_id", object},
            {"auto_run", autoRun ? 1 : 0},
            {"repeat_count", repeat}};
}

struct Suit {
    core::Json manifest;
    std::map<std::string, std::string> files;
};

void picture(Suit& s, const std::string& name, int w, int h, unsigned seed, int shape, bool filled = false) {
    s.files[name] = drawPng(w * 2, h * 2, seed, shape, filled);
}

Suit makeBuiltIn(int id) {
    Suit s;
    core::Json objects = core::Json::array();
    core::Json events = core::Json::array();
    const std::string dir = (id < 10 ? "s" : "a") + std::to_string(id) + "/";
    switch (id) {
    case 1: { // a meadow at noon: a sun that glows and dims when touched
        picture(s, dir + "bg.png", 320, 480, 0x8FD3FF, 0, true);
        picture(s, dir + "sun0.png", 70, 70, 0xFFC93C, 1);
        picture(s, dir + "sun1.png", 70, 70, 0xFF9F1C, 1);
        s.files[dir + "ding.wav"] = toneWav(880, 0.25);
        objects.push_back(imageObject(11, dir + "bg.png", 0, 0, 320, 480, true));
        objects.push_back(imageObject(12, dir + "sun0.png", 230, 40, 70, 70));
        objects.push_back(touchObject(13, 230, 40, 70, 70, 1, {1202}));
        auto glow = event(1201, 2, 12, true, -1);
        glow["image_paths"] = {dir + "sun1.png", dir + "sun1.png", dir + "sun0.png"};
        glow["run_duration"] = 1.2;
        glow["run_interval"] = 2.0;
        events.push_back(glow);
        auto dim = event(1202, 3, 12, false, 1);
        dim.update({{"alpha1", 1.0},
                    {"alpha2", 0.3},
                    {"duration12", 0.4},
                    {"interval12", 0.2},
                    {"duration21", 0.4},
                    {"interval21", 0.0},
                    {"audio_path", dir + "ding.wav"}});
        events.push_back(dim);
        break;
    }
    case 2: { // a garden: a swaying tree and a flower that spins or hops when touched
        picture(s, dir + "bg.png", 320, 480, 0xB8E2FF, 0, true);
        picture(s, dir + "tree.png", 120, 180, 0x4CAF50, 2);
        picture(s, dir + "flower.png", 60, 60, 0xE84A5F, 6);
        s.files[dir + "pop.wav"] = toneWav(660, 0.2);
        objects.push_back(imageObject(21, dir + "bg.png", 0, 0, 320, 480, true));
        objects.push_back(imageObject(22, dir + "tree.png", 30, 250, 120, 180));
        objects.push_back(imageObject(24, dir + "flower.png", 210, 370, 60, 60));
        objects.push_back(touchObject(25, 210, 370, 60, 60, 2, {2202, 2203}));
        auto sway = event(2201, 4, 22, true, -1);
        sway.update({{"run_duration", 1.5},
                     {"run_interval", 0.2},
                     {"anchor_x", 0.5},
                     {"anchor_y", 1.0},
                     {"rotation_angle", 0.08}});
        events.push_back(sway);
        auto spin = event(2202, 5, 24, false, 1);
        spin.update({{"run_duration", 4.0}, {"rotation_turns", 4}});
        events.push_back(spin);
        auto hop = event(2203, 1, 24, false, 1);
        hop.update({{"frame1_4", rect(210, 370, 60, 60)},
                    {"frame1_5", rect(210, 458, 60, 60)},
                    {"frame2_4", rect(210, 320, 60, 60)},
                    {"frame2_5", rect(210, 408, 60, 60)},
                    {"frame3_4", rect(210, 370, 60, 60)},
                    {"frame3_5", rect(210, 458, 60, 60)},
                    {"duration12", 0.3},
                    {"interval12", 0.0},
                    {"duration23", 0.3},
                    {"interval23", 0.0},
                    {"duration31", 0.0},
                    {"interval31", 0.0},
                    {"audio_path", dir + "pop.wav"}});
        events.push_back(hop);
        break;
    }
    case 3: { // a night sky: a breathing moon and a drifting cloud
        picture(s, dir + "bg.png", 320, 480, 0x1D2B53, 0, true);
        picture(s, dir + "moon.png", 80, 80, 0xFFF3B0, 1);
        picture(s, dir + "cloud.png", 120, 60, 0xC9D6EA, 3);
        objects.push_back(imageObject(31, dir + "bg.png", 0, 0, 320, 480, true));
        objects.push_back(imageObject(32, dir + "moon.png", 40, 50, 80, 80));
        objects.push_back(imageObject(33, dir + "cloud.png", -120, 90, 120, 60));
        auto breathe = event(3201, 3, 32, true, -1);
        breathe.update({{"alpha1", 1.0},
                        {"alpha2", 0.6},
                        {"duration12", 2.0},
                        {"interval12", 0.5},
                        {"duration21", 2.0},
                        {"interval21", 0.5}});
        events.push_back(breathe);
        auto drift = event(3202, 1, 33, true, -1);
        drift.update({{"frame1_4", rect(-120, 90, 120, 60)},
                      {"frame1_5", rect(-120, 90, 120, 60)},
                      {"frame2_4", rect(100, 110, 120, 60)},
                      {"frame2_5", rect(100, 110, 120, 60)},
                      {"frame3_4", rect(330, 90, 120, 60)},
                      {"frame3_5", rect(330, 90, 120, 60)},
                      {"duration12", 6.0},
                      {"interval12", 1.0},
                      {"duration23", 6.0},
                      {"interval23", 0.0},
                      {"duration31", 0.0},
                      {"interval31", 2.0}});
        events.push_back(drift);
        break;
    }
    case 10002: { // a bird crossing the sky, flapping
        picture(s, dir + "bird0.png", 50, 34, 0x3D5A80, 4);
        picture(s, dir + "bird1.png", 50, 34, 0x3D5A80, 5);
        objects.push_back(imageObject(20021, dir + "bird0.png", -60, 150, 50, 34));
        auto fly = event(100201, 1, 20021, true, -1);
        fly.update({{"frame1_4", rect(-60, 150, 50, 34)},
                    {"frame1_5", rect(-60, 150, 50, 34)},
                    {"frame2_4", rect(140, 120, 50, 34)},
                    {"frame2_5", rect(140, 120, 50, 34)},
                    {"frame3_4", rect(340, 160, 50, 34)},
                    {"frame3_5", rect(340, 160, 50, 34)},
                    {"duration12", 3.0},
                    {"interval12", 0.0},
                    {"duration23", 3.0},
                    {"interval23", 0.0},
                    {"duration31", 0.0},
                    {"interval31", 4.0}});
        events.push_back(fly);
        auto flap = event(100202, 2, 20021, true, -1);
        flap.update({{"image_paths", {dir + "bird1.png", dir + "bird0.png"}},
                     {"run_duration", 0.4},
                     {"run_interval", 0.0}});
        events.push_back(flap);
        break;
    }
    case 10003: { // a butterfly fluttering over the grass
        picture(s, dir + "fly0.png", 36, 30, 0xF28482, 4);
        picture(s, dir + "fly1.png", 36, 30, 0xF28482, 5);
        objects.push_back(imageObject(20031, dir + "fly0.png", 120, 300, 36, 30));
        auto flutter = event(100301, 2, 20031, true, -1);
        flutter.update(
            {{"image_paths", {dir + "fly1.png", dir + "fly0.png", dir + "fly1.png", dir + "fly0.png"}},
             {"run_duration", 0.8},
             {"run_interval", 1.5}});
        events.push_back(flutter);
        break;
    }
    case 10004: { // a tulip swaying; touched, it blooms with a chime
        picture(s, dir + "tulip.png", 40, 70, 0xC77DFF, 6);
        picture(s, dir + "bloom.png", 40, 70, 0xFF70A6, 6);
        s.files[dir + "chime.wav"] = toneWav(1046.5, 0.3);
        objects.push_back(imageObject(20041, dir + "tulip.png", 270, 390, 40, 70));
        objects.push_back(touchObject(20042, 270, 390, 40, 70, 1, {100402}));
        auto sway = event(100401, 4, 20041, true, -1);
        sway.update({{"run_duration", 1.0},
                     {"run_interval", 0.1},
                     {"anchor_x", 0.5},
                     {"anchor_y", 1.0},
                     {"rotation_angle", 0.12}});
        events.push_back(sway);
        auto bloom = event(100402, 2, 20041, false, 1);
        bloom.update({{"image_paths", {dir + "bloom.png", dir + "bloom.png", dir + "tulip.png"}},
                      {"run_duration", 1.0},
                      {"run_interval", 0.0},
                      {"audio_path", dir + "chime.wav"}});
        events.push_back(bloom);
        break;
    }
    case 10006: { // a windmill turning on the hill
        picture(s, dir + "sails.png", 70, 70, 0xF4F1DE, 8);
        objects.push_back(imageObject(20061, dir + "sails.png", 20, 200, 70, 70));
        auto turn = event(100601, 5, 20061, true, -1);
        turn.update({{"run_duration", 36.0}, {"rotation_turns", 4}});
        events.push_back(turn);
        break;
    }
    case 10007: { // a star that twinkles or spins when touched
        picture(s, dir + "star.png", 40, 40, 0xFFE066, 7);
        s.files[dir + "twinkle.wav"] = toneWav(1318.5, 0.25);
        objects.push_back(imageObject(10071, dir + "star.png", 150, 30, 40, 40));
        objects.push_back(touchObject(10072, 150, 30, 40, 40, 2, {100701, 100702}));
        auto twinkle = event(100701, 3, 10071, false, 2);
        twinkle.update({{"alpha1", 1.0},
                        {"alpha2", 0.2},
                        {"duration12", 0.3},
                        {"interval12", 0.0},
                        {"duration21", 0.3},
                        {"interval21", 0.1},
                        {"audio_path", dir + "twinkle.wav"}});
        events.push_back(twinkle);
        auto spin = event(100702, 5, 10071, false, 1);
        spin.update({{"run_duration", 9.0}, {"rotation_turns", -2}});
        events.push_back(spin);
        break;
    }
    default:
        break;
    }
    s.manifest = {{"suit_id", id}, {"suit_type", id < 10 ? 1 : 2}, {"objects", objects}, {"events", events}};
    s.files["icon-" + std::to_string(id) + ".png"] =
        drawPng(120, 120, 0x6C8EBF + static_cast<unsigned>(id) * 977, 9, false);
    return s;
}

std::vector<ZipEntry> entriesOf(const Suit& s) {
    std::vector<ZipEntry> out;
    out.push_back({"config.plist", manifestBytes(s.manifest)});
    for (const auto& [name, bytes] : s.files) {
        const bool media = name.size() > 4 && (name.ends_with(".png") || name.ends_with(".wav"));
        out.push_back({name, bytes, 0100644, media});
    }
    return out;
}

} // namespace

core::Status writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    const std::string tmp = path + ".part";
    {
        ZipCloser z;
        z.zip = zipOpen64(tmp.c_str(), APPEND_STATUS_CREATE);
        if (!z.zip) return core::Error{"suitpack", 1, "cannot create " + tmp};
        for (const auto& e : entries) {
            zip_fileinfo info{};
            info.tmz_date.tm_year = 2020;
            info.tmz_date.tm_mon = 0;
            info.tmz_date.tm_mday = 1;
            info.external_fa = static_cast<uLong>(e.unixMode) << 16;
            const uLong madeByUnix = (3u << 8) | 20u;
            if (zipOpenNewFileInZip4_64(z.zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeByUnix,
                                        0, e.bytes.size() > 0xFFFFFFFFull ? 1 : 0) != ZIP_OK)
                return core::Error{"suitpack", 2, "cannot add " + e.name};
            if (!e.bytes.empty() &&
                zipWriteInFileInZip(z.zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())) != ZIP_OK)
                return core::Error{"suitpack", 3, "cannot write " + e.name};
            if (zipCloseFileInZip(z.zip) != ZIP_OK)
                return core::Error{"suitpack", 4, "cannot close " + e.name};
        }
        const int rc = zipClose(z.zip, nullptr);
        z.zip = nullptr;
        if (rc != ZIP_OK) return core::Error{"suitpack", 5, "cannot finish " + tmp};
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        return core::Error{"suitpack", 6, "cannot rename " + tmp};
    return {};
}

const std::vector<int>& builtInSuitIDs() {
    static const std::vector<int> ids = {1, 2, 3, 10002, 10003, 10004, 10006, 10007};
    return ids;
}

std::vector<ZipEntry> builtInSuit(int suitID) {
    return entriesOf(makeBuiltIn(suitID));
}

std::vector<ZipEntry> sizedSuit(int suitID, int suitType, int objectID, size_t pictureBytes) {
    Suit s;
    const std::string picture = "sized-" + std::to_string(suitID) + ".bin";
    std::string bytes(pictureBytes, '\0');
    uint32_t x = 2463534242u + static_cast<uint32_t>(suitID);
    for (auto& c : bytes) { // xorshift: incompressible, like photographs
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    s.files[picture] = std::move(bytes);
    s.files["icon-" + std::to_string(suitID) + ".png"] = drawPng(60, 60, 0x336699, 9, false);
    core::Json objects = core::Json::array();
    objects.push_back(imageObject(objectID, picture, 0, 0, 320, 480, true));
    s.manifest = {
        {"suit_id", suitID}, {"suit_type", suitType}, {"objects", objects}, {"events", core::Json::array()}};
    return entriesOf(s);
}

std::string drawPng(int w, int h, unsigned seed, int shape, bool filled) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    if (filled) {
        colour(cr, seed);
        cairo_paint(cr);
    }
    drawShape(cr, w, h, seed, shape);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    cairo_surface_destroy(surface);
    return png;
}

std::string toneWav(double frequency, double seconds) {
    const int rate = 22050;
    const auto samples = static_cast<uint32_t>(rate * seconds);
    std::string out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&out](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    put32(36 + samples * 2);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = 1.0 - static_cast<double>(i) / samples;
        const auto v = static_cast<int16_t>(std::sin(kTau * frequency * t) * fade * 9000);
        put16(static_cast<uint16_t>(v));
    }
    return out;
}

std::string manifestBytes(const core::Json& manifest) {
    auto bytes = core::PropertyList::toBinary(manifest);
    return bytes ? bytes.value() : std::string();
}

} // namespace suitpack
