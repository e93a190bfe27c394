#include "testing/content-server/RiddleServant.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/SpokenStories.h"

namespace content_server {

namespace {

constexpr double kPi = std::numbers::pi;

void rgb(cairo_t* cr, int r, int g, int b, double a = 1.0) {
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a);
}

void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

void outline(cairo_t* cr, double width = 4) {
    cairo_set_line_width(cr, width);
    rgb(cr, 60, 40, 30);
    cairo_stroke(cr);
}

// The picture's ground: a card with rounded corners whose edge runs along the middle of the border of the
// app's answer frame (a 150-point frame whose 9-point border is drawn around a rounded rectangle inset 4.5
// points with 18-point corners: 3 and 12 units here), so the border covers the card's edge and nothing of
// the ground shows past the frame's rounded corners; outside the card the picture is clear.
constexpr double kCardInset = 3;
constexpr double kCardRadius = 12;

void cardPath(cairo_t* cr) {
    const double x = kCardInset, w = 100 - 2 * kCardInset, r = kCardRadius;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, x + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, x + w - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, x + w - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, x + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Each drawing paints a 100 × 100 unit square (scaled to the picture) on its own light ground; what it
// paints is kept inside the card.
using Drawing = std::function<void(cairo_t*)>;

const std::map<std::string, std::pair<Drawing, int>>& drawings() {
    static const auto* all = new std::map<std::string, std::pair<Drawing, int>>{
        {"apple",
         {[](cairo_t* cr) {
              circle(cr, 50, 56, 30);
              rgb(cr, 220, 40, 40);
              cairo_fill_preserve(cr);
              outline(cr, 1.5);
              cairo_move_to(cr, 50, 28);
              cairo_curve_to(cr, 50, 20, 52, 14, 56, 10);
              cairo_set_line_width(cr, 3);
              rgb(cr, 110, 70, 30);
              cairo_stroke(cr);
              cairo_move_to(cr, 52, 22);
              cairo_curve_to(cr, 60, 10, 74, 12, 76, 18);
              cairo_curve_to(cr, 68, 26, 58, 26, 52, 22);
              rgb(cr, 70, 170, 60);
              cairo_fill(cr);
              circle(cr, 40, 46, 6);
              rgb(cr, 255, 255, 255, 0.5);
              cairo_fill(cr);
          },
          0xfff3e0}},
        {"fish",
         {[](cairo_t* cr) {
              cairo_move_to(cr, 18, 50);
              cairo_curve_to(cr, 34, 26, 62, 26, 74, 50);
              cairo_curve_to(cr, 62, 74, 34, 74, 18, 50);
              rgb(cr, 255, 140, 40);
              cairo_fill_preserve(cr);
              outline(cr, 1.5);
              cairo_move_to(cr, 72, 50);
              cairo_line_to(cr, 90, 34);
              cairo_line_to(cr, 90, 66);
              cairo_close_path(cr);
              rgb(cr, 240, 110, 30);
              cairo_fill_preserve(cr);
              outline(cr, 1.5);
              circle(cr, 30, 46, 4);
              rgb(cr, 30, 30, 30);
              cairo_fill(cr);
              for (int i = 0; i < 3; ++i) {
                  circle(cr, 20 - i * 4, 30 - i * 8, 2 + i);
                  rgb(cr, 80, 150, 230);
                  cairo_set_line_width(cr, 1.5);
                  cairo_stroke(cr);
              }
          },
          0xe3f2fd}},
        {"car",
         {[](cairo_t* cr) {
              cairo_rectangle(cr, 12, 48, 76, 22);
              cairo_move_to(cr, 28, 48);
              cairo_line_to(cr, 36, 30);
              cairo_line_to(cr, 66, 30);
              cairo_line_to(cr, 76, 48);
              cairo_close_path(cr);
              rgb(cr, 40, 110, 220);
              cairo_fill(cr);
              cairo_move_to(cr, 38, 46);
              cairo_line_to(cr, 42, 34);
              cairo_line_to(cr, 50, 34);
              cairo_line_to(cr, 50, 46);
              cairo_close_path(cr);
              cairo_move_to(cr, 54, 46);
              cairo_line_to(cr, 54, 34);
              cairo_line_to(cr, 64, 34);
              cairo_line_to(cr, 70, 46);
              cairo_close_path(cr);
              rgb(cr, 200, 235, 255);
              cairo_fill(cr);
              for (double x : {30.0, 70.0}) {
                  circle(cr, x, 70, 9);
                  rgb(cr, 40, 40, 40);
                  cairo_fill(cr);
                  circle(cr, x, 70, 4);
                  rgb(cr, 200, 200, 200);
                  cairo_fill(cr);
              }
          },
          0xf1f8e9}},
        {"moon",
         {[](cairo_t* cr) {
              cairo_rectangle(cr, 0, 0, 100, 100);
              rgb(cr, 30, 40, 90);
              cairo_fill(cr);
              circle(cr, 48, 50, 28);
              rgb(cr, 255, 230, 120);
              cairo_fill(cr);
              circle(cr, 62, 42, 26);
              rgb(cr, 30, 40, 90);
              cairo_fill(cr);
              for (auto [x, y] : {std::pair{80.0, 20.0}, {20.0, 22.0}, {78.0, 78.0}}) {
                  circle(cr, x, y, 2);
                  rgb(cr, 255, 255, 255);
                  cairo_fill(cr);
              }
          },
          0x1e285a}},
        {"sun",
         {[](cairo_t* cr) {
              rgb(cr, 255, 170, 0);
              cairo_set_line_width(cr, 4);
              cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
              for (int i = 0; i < 12; ++i) {
                  const double a = i * kPi / 6;
                  cairo_move_to(cr, 50 + 30 * std::cos(a), 50 + 30 * std::sin(a));
                  cairo_line_to(cr, 50 + 44 * std::cos(a), 50 + 44 * std::sin(a));
              }
              cairo_stroke(cr);
              circle(cr, 50, 50, 24);
              rgb(cr, 255, 200, 30);
              cairo_fill(cr);
              circle(cr, 42, 46, 3);
              circle(cr, 58, 46, 3);
              rgb(cr, 120, 60, 0);
              cairo_fill(cr);
              cairo_arc(cr, 50, 52, 10, 0.2 * kPi, 0.8 * kPi);
              cairo_set_line_width(cr, 2.5);
              cairo_stroke(cr);
          },
          0xe1f5fe}},
        {"balloon",
         {[](cairo_t* cr) {
              cairo_save(cr);
              cairo_translate(cr, 50, 40);
              cairo_scale(cr, 1.0, 1.2);
              circle(cr, 0, 0, 24);
              cairo_restore(cr);
              rgb(cr, 230, 60, 140);
              cairo_fill(cr);
              cairo_move_to(cr, 46, 72);
              cairo_line_to(cr, 54, 72);
              cairo_line_to(cr, 50, 68);
              cairo_close_path(cr);
              cairo_fill(cr);
              cairo_move_to(cr, 50, 72);
              cairo_curve_to(cr, 40, 80, 60, 86, 48, 96);
              rgb(cr, 90, 90, 90);
              cairo_set_line_width(cr, 1.5);
              cairo_stroke(cr);
              circle(cr, 42, 30, 5);
              rgb(cr, 255, 255, 255, 0.6);
              cairo_fill(cr);
          },
          0xfffde7}},
        {"butterfly",
         {[](cairo_t* cr) {
              for (int side : {-1, 1}) {
                  cairo_save(cr);
                  cairo_translate(cr, 50 + side * 18, 38);
                  cairo_rotate(cr, side * 0.5);
                  cairo_scale(cr, 1.0, 1.3);
                  circle(cr, 0, 0, 17);
                  cairo_restore(cr);
                  rgb(cr, 250, 140, 50);
                  cairo_fill_preserve(cr);
                  outline(cr, 1.5);
                  cairo_save(cr);
                  cairo_translate(cr, 50 + side * 15, 66);
                  cairo_rotate(cr, -side * 0.4);
                  circle(cr, 0, 0, 12);
                  cairo_restore(cr);
                  rgb(cr, 160, 90, 220);
                  cairo_fill_preserve(cr);
                  outline(cr, 1.5);
                  circle(cr, 50 + side * 18, 36, 5);
                  rgb(cr, 255, 240, 160);
                  cairo_fill(cr);
              }
              cairo_save(cr);
              cairo_translate(cr, 50, 52);
              cairo_scale(cr, 1.0, 5.0);
              circle(cr, 0, 0, 4);
              cairo_restore(cr);
              rgb(cr, 70, 50, 40);
              cairo_fill(cr);
              for (int side : {-1, 1}) {
                  cairo_move_to(cr, 50, 34);
                  cairo_curve_to(cr, 50 + side * 4, 24, 50 + side * 8, 18, 50 + side * 12, 14);
                  cairo_set_line_width(cr, 1.5);
                  cairo_stroke(cr);
                  circle(cr, 50 + side * 12, 14, 2);
                  cairo_fill(cr);
              }
          },
          0xe8f5e9}},
        {"dog",
         {[](cairo_t* cr) {
              circle(cr, 50, 54, 28);
              rgb(cr, 210, 160, 100);
              cairo_fill_preserve(cr);
              outline(cr, 1.5);
              for (int side : {-1, 1}) {
                  cairo_save(cr);
                  cairo_translate(cr, 50 + side * 28, 50);
                  cairo_rotate(cr, side * 0.3);
                  cairo_scale(cr, 0.6, 1.4);
                  circle(cr, 0, 0, 13);
                  cairo_restore(cr);
                  rgb(cr, 130, 80, 40);
                  cairo_fill(cr);
                  circle(cr, 50 + side * 11, 46, 4);
                  rgb(cr, 30, 30, 30);
                  cairo_fill(cr);
              }
              cairo_save(cr);
              cairo_translate(cr, 50, 62);
              cairo_scale(cr, 1.3, 1.0);
              circle(cr, 0, 0, 5);
              cairo_restore(cr);
              rgb(cr, 40, 30, 30);
              cairo_fill(cr);
              cairo_move_to(cr, 50, 67);
              cairo_line_to(cr, 50, 72);
              cairo_set_line_width(cr, 2);
              cairo_stroke(cr);
              cairo_new_sub_path(cr);
              cairo_arc(cr, 45, 72, 5, 0, kPi);
              cairo_new_sub_path(cr);
              cairo_arc(cr, 55, 72, 5, 0, kPi);
              cairo_stroke(cr);
              cairo_move_to(cr, 50, 76);
              cairo_curve_to(cr, 46, 84, 54, 84, 50, 76);
              rgb(cr, 230, 90, 110);
              cairo_fill(cr);
          },
          0xfff8e1}},
        {"watermelon",
         {[](cairo_t* cr) {
              cairo_arc(cr, 50, 40, 40, 0, kPi);
              cairo_close_path(cr);
              rgb(cr, 40, 140, 50);
              cairo_fill(cr);
              cairo_arc(cr, 50, 40, 34, 0, kPi);
              cairo_close_path(cr);
              rgb(cr, 240, 240, 220);
              cairo_fill(cr);
              cairo_arc(cr, 50, 40, 31, 0, kPi);
              cairo_close_path(cr);
              rgb(cr, 235, 50, 60);
              cairo_fill(cr);
              for (auto [x, y] :
                   {std::pair{36.0, 50.0}, {50.0, 58.0}, {64.0, 50.0}, {44.0, 64.0}, {58.0, 64.0}}) {
                  cairo_save(cr);
                  cairo_translate(cr, x, y);
                  cairo_scale(cr, 1.0, 1.6);
                  circle(cr, 0, 0, 2);
                  cairo_restore(cr);
                  rgb(cr, 30, 30, 30);
                  cairo_fill(cr);
              }
          },
          0xfce4ec}},
    };
    return *all;
}

void writeAudio(ContentServer& server, const RiddleServant::Riddle& riddle) {
    const auto path = server.dataDir() / RiddleServant::audioPath(riddle.id);
    if (core::files::exists(path.string())) return;
    core::files::createFolders(path.parent_path().string());
    const auto& options = server.sampleOptions();
    if (options.speech && SpokenStories::available(options.speechSettings)) {
        auto speech = SpokenStories::synthesise({riddle.text}, riddle.name, options.speechSettings);
        if (speech && core::files::writeAtomically(path.string(), speech.value().mp3)) return;
        LOG_ERROR("RiddleServant", "cannot speak riddle " << riddle.id << "; a tone stands in");
    }
    if (auto st = SampleData::encodeTones(path.string(), 2.0, {523.25, 659.25, 783.99}, riddle.name); !st) {
        LOG_ERROR("RiddleServant", "cannot make " << path.string() << ": " << st.error().describe());
    }
}

} // namespace

const std::vector<RiddleServant::Riddle>& RiddleServant::riddles() {
    static const auto* all = new std::vector<Riddle>{
        {"301",
         "会飞的小花",
         "有朵小花会飞翔，飞来飞去采花忙。猜一猜，它是什么？",
         {"蝴蝶", "小狗", "西瓜"},
         {"butterfly", "dog", "watermelon"},
         0},
        {"302",
         "天上一个大火球",
         "天上一个大火球，照得大地暖洋洋。猜一猜，它是什么？",
         {"月亮", "太阳", "气球"},
         {"moon", "sun", "balloon"},
         1},
        {"303",
         "红红脸蛋圆又圆",
         "红红脸蛋圆又圆，咬上一口脆又甜。猜一猜，它是什么？",
         {"小鱼", "汽车", "苹果"},
         {"fish", "car", "apple"},
         2},
    };
    return *all;
}

std::string RiddleServant::picturePath(const std::string& riddleID, size_t answer) {
    return "riddles/pics/" + riddleID + "_" + std::to_string(answer) + ".png";
}

std::string RiddleServant::audioPath(const std::string& riddleID) {
    return "riddles/audio/" + riddleID + ".mp3";
}

bool RiddleServant::draw(const std::string& drawing, const std::string& path) {
    auto found = drawings().find(drawing);
    if (found == drawings().end()) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureSide, kPictureSide);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kPictureSide / 100.0, kPictureSide / 100.0);
    cardPath(cr);
    cairo_clip(cr);
    const int ground = found->second.second;
    rgb(cr, (ground >> 16) & 0xff, (ground >> 8) & 0xff, ground & 0xff);
    cairo_paint(cr);
    found->second.first(cr);
    cairo_destroy(cr);
    core::files::createFolders(std::filesystem::path(path).parent_path().string());
    const std::string temporary = path + ".part";
    const bool written = cairo_surface_write_to_png(surface, temporary.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written && core::files::rename(temporary, path);
}

void RiddleServant::install(ContentServer& server) {
    for (const auto& riddle : riddles()) {
        for (size_t i = 0; i < riddle.pictures.size(); ++i) {
            const auto path = server.dataDir() / picturePath(riddle.id, i);
            if (!core::files::exists(path.string()) && !draw(riddle.pictures[i], path.string())) {
                LOG_ERROR("RiddleServant", "cannot draw " << path.string());
            }
        }
        writeAudio(server, riddle);
    }
    server.handle("GET", "/riddles/list", [&server](const httplib::Request&, httplib::Response& res) {
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        core::Json list = core::Json::array();
        for (const auto& r : riddles()) {
            const std::string audio = server.baseUrl() + "/" + audioPath(r.id);
            list.push_back(
                {{"id", r.id},
                 {"name", r.name},
                 {"domain", host},
                 {"lstory", audio},
                 {"hstory", audio},
                 {"spic", ""},
                 {"pics", std::vector<std::string>(r.answers.size(), scrambledFolder("riddles/pics"))},
                 {"answers", r.answers},
                 {"right", r.right},
                 {"encrypt", 0},
                 {"picVersion", 0},
                 {"stamp", 1}});
        }
        res.set_content(core::Json{{"guessID", kGuessID}, {"riddles", list}}.dump(), "application/json");
    });
}

} // namespace content_server
