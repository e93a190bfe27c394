#pragma once
// Web pages from untrusted bytes, shared by the libFuzzer target (HtmlParseFuzz.cpp) and the test that
// replays its corpus: the markup filter, the engine's parse and layout within the document limits, the
// page's link and text views, and one drawing of the page. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ui/HtmlView.h"
#include "platform/ui/Renderer.h"

struct HostilePage {
    size_t links = 0;
    bool drawn = false;
    ui::HtmlDocumentCounts counts; // what the engine held for the page
};

inline HostilePage showHostilePage(const uint8_t* data, size_t size) {
    auto view = std::make_shared<ui::HtmlView>(ui::Rect{0, 0, 320, 480});
    view->loadHTML(std::string_view(reinterpret_cast<const char*>(data), size),
                   "http://fuzz.test/a/page.html");
    view->layoutIfNeeded();
    auto picture = ui::Renderer::render(*view, 1.0);
    return HostilePage{view->links().size(), picture != nullptr, view->documentCounts()};
}

// Whether the engine's document stayed within the standard limits (HtmlDocumentLimits.h).
inline bool withinDocumentLimits(const ui::HtmlDocumentCounts& counts) {
    const auto limits = ui::HtmlDocumentLimits::standard();
    return counts.nodes <= limits.maxNodes && counts.tableCells <= limits.maxTableCells;
}
