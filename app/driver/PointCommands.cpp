#include "app/driver/PointCommands.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// A plain decimal number ("12", "40.5", "-3"): no exponent, no sign but a leading minus, nothing after it.
std::optional<double> plainNumber(const std::string& word) {
    if (word.empty() || word.find_first_not_of("-.0123456789") != std::string::npos) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The numbers of `count` words, each a point coordinate inside the screen (x, y, x, y, ...).
core::Result<std::vector<ui::Point>> screenPoints(const std::string& text, size_t count) {
    const auto words = wordsOf(text);
    if (words.size() != count)
        return core::Error{"command", 1, "expected " + std::to_string(count) + " numbers"};
    const ui::Rect screen = ui::Screen::main().bounds();
    std::vector<ui::Point> points;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        const auto x = plainNumber(words[i]);
        const auto y = plainNumber(words[i + 1]);
        if (!x || !y)
            return core::Error{"command", 1, "\"" + words[i] + " " + words[i + 1] + "\" is not a point"};
        // A finger lands inside the glass: the far edges are outside it.
        if (*x < 0 || *y < 0 || *x >= screen.width() || *y >= screen.height()) {
            std::ostringstream out;
            out << "(" << words[i] << ", " << words[i + 1] << ") is outside the screen (" << screen.width()
                << " x " << screen.height() << " points)";
            return core::Error{"command", 1, out.str()};
        }
        points.push_back({*x, *y});
    }
    return points;
}

// Where each shown view lies on the screen, to tell whether a stroke moved any.
std::vector<std::pair<std::weak_ptr<ui::View>, ui::Rect>> placesOfViews() {
    std::vector<std::pair<std::weak_ptr<ui::View>, ui::Rect>> places;
    for (const auto& view : ui::TestDriver::allViews(true))
        places.emplace_back(view, view->convertRect(view->bounds(), nullptr));
    return places;
}

bool anyMoved(const std::vector<std::pair<std::weak_ptr<ui::View>, ui::Rect>>& before) {
    for (const auto& [weak, rect] : before) {
        auto view = weak.lock();
        if (!view || !view->window()) continue;
        const ui::Rect now = view->convertRect(view->bounds(), nullptr);
        if (std::abs(now.x() - rect.x()) >= 0.5 || std::abs(now.y() - rect.y()) >= 0.5) return true;
    }
    return false;
}

} // namespace

bool isPointPair(const std::string& text) {
    const auto words = wordsOf(text);
    return words.size() == 2 && plainNumber(words[0]) && plainNumber(words[1]);
}

CommandMode::Reply pointTapCommand(const std::string& args) {
    auto points = screenPoints(args, 2);
    if (!points) return {false, "tap: " + points.error().message};
    CommandMode::layoutAll();
    // As for `tap TEXT`: rows make some controls (a story row's menu button) only when first touched.
    for (const auto& view : ui::TestDriver::allViews(true))
        view->makeDeferredControls();
    const ui::Point at = points->front();
    if (!ui::Application::shared().viewAtPoint(at))
        return {false, "tap: nothing on screen takes a touch there"};
    return ui::TestDriver::tapAt(at) ? CommandMode::Reply{}
                                     : CommandMode::Reply{false, "the tap was not taken"};
}

CommandMode::Reply dragCommand(const std::string& args) {
    auto points = screenPoints(args, 4);
    if (!points) return {false, "drag: " + points.error().message};
    CommandMode::layoutAll();
    const ui::Point from = (*points)[0];
    const ui::Point to = (*points)[1];
    if (!ui::Application::shared().viewAtPoint(from)) {
        return {false, "drag: nothing on screen takes a touch there"};
    }
    // As swipe strokes: a dozen moves over a quarter of a second.
    constexpr int kMoves = 12;
    const auto before = placesOfViews();
    const bool taken = ui::TestDriver::panAt(from, ui::Point{to.x - from.x, to.y - from.y}, kMoves);
    CommandMode::layoutAll();
    // No recogniser or scroll view took the stroke, but a plain view followed the finger through its own
    // touch handling (a handle, a card dragged about): the window answers nothing for it, yet the stroke
    // did what the finger meant.
    if (taken || anyMoved(before)) return {};
    return {false, "the drag was not taken"};
}
