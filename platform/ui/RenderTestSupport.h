#pragma once
// Test support for the renderer's tests: the RenderTest fixture (a small screen to draw), a picture of
// distinct pixels, a picture view that says its picture comes first, and a picture's pixels as a list, to
// compare frames.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {

class RenderTest : public UiTest {
protected:
    // A small screen: a red header with a Chinese title, a button and a picture the bundle lacks.
    void build() {
        header = make<View>(Rect(0, 0, 320, 64));
        header->setBackgroundColor(Color::rgb(255, 0, 0));
        title = make<Label>(Rect(50, 20, 220, 30));
        title->setText("故事列表");
        title->setFont(Font::boldSystem(19));
        title->setTextAlignment(TextAlignment::Center);
        header->addSubview(title);
        auto back = Button::create(ButtonType::Custom, Rect(9, 9, 50, 28));
        back->setTitle("返回");
        back->setTag(12);
        header->addSubview(back);
        auto missing = make<ImageView>(Rect(85, 150, 149, 97));
        missing->setImageNamed("no_such_picture_for_tests.png");
        auto hidden = make<Label>(Rect(0, 300, 100, 20));
        hidden->setText("secret");
        hidden->setHidden(true);
        window->addSubview(header);
        window->addSubview(missing);
        window->addSubview(hidden);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<View> header;
    std::shared_ptr<Label> title;
};

// A picture of `size` points at scale 2 whose pixels each differ from their neighbours.
inline ImagePtr checkerPicture(Size size, bool opaque) {
    return Image::draw(size, 2.0, [size, opaque](cairo_t* cr) {
        for (int y = 0; y < static_cast<int>(size.height * 2); ++y) {
            for (int x = 0; x < static_cast<int>(size.width * 2); ++x) {
                cairo_rectangle(cr, x / 2.0, y / 2.0, 0.5, 0.5);
                cairo_set_source_rgba(cr, (x * 13 % 256) / 255.0, (y * 29 % 256) / 255.0, ((x + y) % 7) / 7.0,
                                      opaque ? 1.0 : 0.6);
                cairo_fill(cr);
            }
        }
    });
}

// Draws nothing before its picture, and says so; a border over it.
class FramedPictureView : public ImageView {
public:
    using ImageView::ImageView;
    const std::type_info* pictureFirstClass() const override { return &typeid(FramedPictureView); }
    void draw(cairo_t* cr, const Rect& rect) const override {
        ImageView::draw(cr, rect);
        cairo_rectangle(cr, 1, 1, bounds().width() - 2, bounds().height() - 2);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
};

inline std::vector<uint32_t> pixelsOf(const Image& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            out.push_back(image.pixel(x, y));
        }
    }
    return out;
}

} // namespace ui
