#pragma once
// Web pages from untrusted bytes, shared by the libFuzzer target (HtmlParseFuzz.cpp) and the test that
// replays its corpus: the markup filter, the engine's parse and layout, the page's link and text views, and
// one drawing of the page. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ui/HtmlView.h"
#include "platform/ui/Renderer.h"

inline size_t showHostilePage(const uint8_t* data, size_t size) {
    auto view = std::make_shared<ui::HtmlView>(ui::Rect{0, 0, 320, 480});
    view->loadHTML(std::string_view(reinterpret_cast<const char*>(data), size),
                   "http://fuzz.test/a/page.html");
    view->layoutIfNeeded();
    auto picture = ui::Renderer::render(*view, 1.0);
    return view->links().size() + (picture ? 1 : 0);
}
