// A button's per-state values: each kind of value falls back on its own (the state, then selected for
// selected + highlighted, then normal), the type gives title colours that count as set, and a picture's
// name belongs to the state whose picture shows.
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

using ButtonStateTest = UiTest;

ImagePtr dot(double red) {
    return Image::draw(Size{4, 4}, 1.0, [red](cairo_t* cr) {
        cairo_set_source_rgb(cr, red, 0, 0);
        cairo_paint(cr);
    });
}

TEST_F(ButtonStateTest, EachValueFallsBackOnItsOwn) {
    const ImagePtr normalPicture = dot(0.1);
    const ImagePtr selectedPicture = dot(0.5);
    const ImagePtr disabledBackground = dot(0.9);
    auto button = Button::create(ButtonType::Custom, Rect(0, 0, 80, 30));
    button->setTitle("normal");
    button->setTitle("pressed", ControlStateHighlighted);
    button->setTitleColor(Color::black());
    button->setImage(normalPicture);
    // The selected state gives a picture and no title: its title falls back on normal.
    button->setImage(selectedPicture, ControlStateSelected);
    button->setBackgroundImage(disabledBackground, ControlStateDisabled);

    struct Case {
        const char* name;
        unsigned state;
        std::string title;
        ImagePtr picture;
        ImagePtr background;
    };
    const unsigned selectedPressed = ControlStateSelected | ControlStateHighlighted;
    const Case cases[] = {
        {"normal", ControlStateNormal, "normal", normalPicture, nullptr},
        {"highlighted: own title, normal picture", ControlStateHighlighted, "pressed", normalPicture,
         nullptr},
        {"selected: own picture, normal title", ControlStateSelected, "normal", selectedPicture, nullptr},
        // Selected + highlighted sets nothing: the picture comes from selected, the title from normal
        // (highlighted alone is not asked).
        {"selected and highlighted", selectedPressed, "normal", selectedPicture, nullptr},
        {"disabled: own background only", ControlStateDisabled, "normal", normalPicture, disabledBackground},
        {"disabled and selected: normal", ControlStateDisabled | ControlStateSelected, "normal",
         normalPicture, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(button->titleForState(c.state), c.title);
        EXPECT_EQ(button->imageForState(c.state), c.picture);
        EXPECT_EQ(button->backgroundImageForState(c.state), c.background);
        EXPECT_EQ(button->titleColorForState(c.state), Color::black());
    }

    // What a state does not set is nothing for a button that sets nothing at all.
    auto bare = Button::create();
    EXPECT_EQ(bare->titleForState(ControlStateHighlighted), "");
    EXPECT_EQ(bare->imageForState(ControlStateSelected), nullptr);
    EXPECT_EQ(bare->backgroundImageForState(ControlStateNormal), nullptr);
    EXPECT_EQ(bare->currentImageName(), "");
    EXPECT_EQ(bare->currentBackgroundImageName(), "");
}

TEST_F(ButtonStateTest, TheTypeGivesTitleColoursThatCountAsSet) {
    const Color blue = Color::rgb(0, 122, 255);
    const Color grey = Color::rgb(142, 142, 147);
    const Color red = Color::rgb(255, 0, 0);
    const Color green = Color::rgb(0, 255, 0);
    struct Case {
        const char* name;
        ButtonType type;
        std::function<void(Button&)> set;
        unsigned state;
        Color expected;
    };
    const Case cases[] = {
        {"custom: white", ButtonType::Custom, [](Button&) {}, ControlStateNormal, Color::whiteColor()},
        {"custom, disabled: the normal white", ButtonType::Custom, [](Button&) {}, ControlStateDisabled,
         Color::whiteColor()},
        {"system: blue", ButtonType::System, [](Button&) {}, ControlStateNormal, blue},
        {"system, highlighted: the normal blue", ButtonType::System, [](Button&) {}, ControlStateHighlighted,
         blue},
        {"system, disabled: grey", ButtonType::System, [](Button&) {}, ControlStateDisabled, grey},
        // The grey is the disabled state's own: a normal colour set later does not reach it.
        {"system, normal set, disabled: still grey", ButtonType::System,
         [&](Button& b) { b.setTitleColor(red); }, ControlStateDisabled, grey},
        {"system, normal set: the set colour", ButtonType::System, [&](Button& b) { b.setTitleColor(red); },
         ControlStateNormal, red},
        {"system, disabled set: the set colour", ButtonType::System,
         [&](Button& b) { b.setTitleColor(green, ControlStateDisabled); }, ControlStateDisabled, green},
        {"rounded, disabled: the normal blue", ButtonType::RoundedRect, [](Button&) {}, ControlStateDisabled,
         blue},
        // Insets are kept with the looks: setting them sets no state's colour.
        {"system, insets set: blue", ButtonType::System,
         [](Button& b) {
             b.setContentEdgeInsets(EdgeInsets{1, 2, 3, 4});
         },
         ControlStateNormal, blue},
        {"system, insets set, disabled: grey", ButtonType::System,
         [](Button& b) {
             b.setImageEdgeInsets(EdgeInsets{1, 2, 3, 4});
         },
         ControlStateDisabled, grey},
        {"custom, selected set, selected and highlighted: the selected colour", ButtonType::Custom,
         [&](Button& b) { b.setTitleColor(green, ControlStateSelected); },
         ControlStateSelected | ControlStateHighlighted, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = Button::create(c.type, Rect(0, 0, 80, 30));
        c.set(*button);
        EXPECT_EQ(button->titleColorForState(c.state), c.expected);
    }
}

TEST_F(ButtonStateTest, APicturesNameBelongsToTheStateWhosePictureShows) {
    const ImagePtr drawn = dot(0.3);
    auto button = Button::create(ButtonType::Custom, Rect(0, 0, 40, 40));
    button->setImageNamed("no_such_picture.png");
    button->setBackgroundImageNamed("no_such_ground.png");
    EXPECT_EQ(button->currentImageName(), "no_such_picture.png");
    EXPECT_EQ(button->currentBackgroundImageName(), "no_such_ground.png");
    EXPECT_EQ(button->currentImage(), nullptr);

    // A selected picture given as a picture: the selected button names it by the picture's own name
    // (none for a drawn one), and the normal state keeps its asked name.
    button->setImage(drawn, ControlStateSelected);
    button->setSelected(true);
    EXPECT_EQ(button->currentImage(), drawn);
    EXPECT_EQ(button->currentImageName(), drawn->name());
    EXPECT_EQ(button->currentBackgroundImageName(), "no_such_ground.png");
    button->setSelected(false);
    EXPECT_EQ(button->currentImageName(), "no_such_picture.png");

    // A picture set over a name drops the name.
    button->setImage(drawn);
    button->setBackgroundImage(nullptr);
    EXPECT_EQ(button->currentImageName(), drawn->name());
    EXPECT_EQ(button->currentBackgroundImageName(), "");
    EXPECT_EQ(button->currentBackgroundImage(), nullptr);
}

TEST_F(ButtonStateTest, InsetsMoveTheContentWhetherSetBeforeOrAfterTheLooks) {
    const ImagePtr picture = dot(0.3);
    const EdgeInsets content{4, 6, 2, 10};
    const EdgeInsets title{0, 8, 0, 0};
    const EdgeInsets image{2, 0, 0, 0};
    auto make = [&](bool insets, bool insetsFirst) {
        auto b = Button::create(ButtonType::Custom, Rect(0, 0, 100, 40));
        auto setInsets = [&] {
            if (insets) {
                b->setContentEdgeInsets(content);
                b->setTitleEdgeInsets(title);
                b->setImageEdgeInsets(image);
            }
        };
        if (insetsFirst) {
            setInsets();
        }
        b->setTitle("播放");
        b->setImage(picture);
        if (!insetsFirst) {
            setInsets();
        }
        EXPECT_TRUE(b->imageView());
        window->addSubview(b);
        window->layoutIfNeeded();
        return b;
    };
    auto plain = make(false, false);
    EXPECT_EQ(plain->contentEdgeInsets(), EdgeInsets{});
    EXPECT_EQ(plain->titleEdgeInsets(), EdgeInsets{});
    EXPECT_EQ(plain->imageEdgeInsets(), EdgeInsets{});
    for (bool insetsFirst : {true, false}) {
        SCOPED_TRACE(insetsFirst ? "insets first" : "looks first");
        auto b = make(true, insetsFirst);
        EXPECT_EQ(b->contentEdgeInsets(), content);
        EXPECT_EQ(b->titleEdgeInsets(), title);
        EXPECT_EQ(b->imageEdgeInsets(), image);
        EXPECT_EQ(b->currentTitle(), "播放");
        EXPECT_EQ(b->currentImage(), picture);
        // The content box's centre moves by (-2, +1); the picture by its inset's (0, +1) more and the title
        // by its inset's (+4, 0) more.
        EXPECT_EQ(b->imageView()->frame(), plain->imageView()->frame().offsetBy(-2, 2));
        EXPECT_EQ(b->titleLabel()->frame(), plain->titleLabel()->frame().offsetBy(2, 1));
        const Size fits = b->sizeThatFits(Size{});
        const Size plainFits = plain->sizeThatFits(Size{});
        EXPECT_EQ(fits.width, plainFits.width + 16);
        EXPECT_EQ(fits.height, plainFits.height + 6);
    }
}

TEST_F(ButtonStateTest, ATitleIsPlacedByItsSizeInTheLabelsFont) {
    // More titles and fonts than a layout keeps sizes of, each laid out twice in turn, with the same texts
    // in other fonts: every layout centres the title at the size its font measures for it.
    const std::vector<std::string> titles = {"全选", "下载",       "删除",         "取消", "播放全部",
                                             "A",    "Wide title", "下载全部故事", "x"};
    const std::vector<Font> fonts = {Font::boldSystem(15), Font::system(15), Font::system(12)};
    for (int round = 0; round < 2; ++round) {
        for (const Font& font : fonts) {
            for (const std::string& title : titles) {
                SCOPED_TRACE(title + " " + std::to_string(font.pointSize()) + (font.isBold() ? " bold" : ""));
                auto b = Button::create(ButtonType::Custom, Rect(0, 0, 300, 40));
                b->titleLabel()->setFont(font);
                b->setTitle(title);
                window->addSubview(b);
                window->layoutIfNeeded();
                const Size size = font.sizeOfText(title);
                EXPECT_EQ(b->titleLabel()->frame(),
                          Rect(150 - size.width / 2, 20 - size.height / 2, size.width, size.height));
                b->removeFromSuperview();
            }
        }
    }
    // A button whose title changes is placed by the new title's size, and by the old one's again.
    auto b = Button::create(ButtonType::Custom, Rect(0, 0, 300, 40));
    window->addSubview(b);
    for (const std::string& title : {titles[0], titles[7], titles[0]}) {
        b->setTitle(title);
        window->layoutIfNeeded();
        EXPECT_EQ(b->titleLabel()->frame().size, b->titleLabel()->font().sizeOfText(title)) << title;
    }
}

} // namespace
} // namespace ui
