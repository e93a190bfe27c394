// Frames composed from kept layers against the same frames drawn from scratch: after each change in the
// table below, the screen drawn with kept layers must be pixel for pixel the screen drawn without them,
// and the rows that did not change must come from their layers.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

ImagePtr keptSwatch(double red, double green, double blue) {
    return Image::draw(Size{30, 30}, 2.0, [=](cairo_t* cr) {
        cairo_set_source_rgb(cr, red, green, blue);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 15, 15, 9, 0, 6.283);
        cairo_fill(cr);
    });
}

// A view that draws state of its own without marking it (as an application's custom view might).
class KeptUnmarkedSwatch : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect& rect) const override {
        cairo_set_source_rgb(cr, red, 0.2, 0.4);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_fill(cr);
    }
    double red = 0.9;
};

// A view that draws state of its own and marks each change of it: its class says so, and may be kept.
class KeptMarkedSwatch : public View {
public:
    using View::View;
    const std::type_info* markedDrawingClass() const override { return &typeid(KeptMarkedSwatch); }
    void setRed(double red) { setDrawingState(red_, red); }
    void draw(cairo_t* cr, const Rect& rect) const override {
        cairo_set_source_rgb(cr, red_, 0.6, green);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_fill(cr);
    }
    double green = 0.3; // drawn, never marked: only the subclass below changes it

private:
    double red_ = 0.2;
};

// A subclass of a class that marks, drawing state that nothing marks: it does not answer for itself, so it
// is drawn as usual.
class KeptMarkedSwatchSubclass : public KeptMarkedSwatch {
public:
    using KeptMarkedSwatch::KeptMarkedSwatch;
};

class KeptRows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRowsInSection(TableView&, int) override { return 40; }
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 52; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
            cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        }
        cell->textLabel()->setText("小兔子乖乖 " + std::to_string(ip.row + 1));
        cell->detailTextLabel()->setText("第 " + std::to_string(ip.row + 1) + " 个故事 · 05:32");
        cell->imageView()->setImage(keptSwatch(0.1 + 0.02 * (ip.row % 10), 0.5, 0.8));
        return cell;
    }
};

class KeptLayerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        table = std::make_shared<TableView>(Rect(0, 64, 320, 416));
        table->setDataSource(rows);
        table->setDelegate(rows);
        auto bar = make<View>(Rect(0, 0, 320, 64));
        bar->setBackgroundColor(Color::rgb(250, 120, 40));
        auto title = make<Label>(Rect(60, 24, 200, 30));
        title->setText("故事列表");
        title->setTextAlignment(TextAlignment::Center);
        bar->addSubview(title);
        window->addSubview(table);
        window->addSubview(bar);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    void TearDown() override {
        Renderer::setKeepsLayers(true);
        UiTest::TearDown();
    }

    ImagePtr frame(bool layers) {
        window->layoutIfNeeded();
        Renderer::setKeepsLayers(layers);
        auto picture = Renderer::renderScreen(2.0);
        Renderer::setKeepsLayers(true);
        return picture;
    }

    // The first pixel where the two pictures differ, or "" when they are the same.
    static std::string difference(const Image& a, const Image& b) {
        cairo_surface_t* sa = a.surface();
        cairo_surface_t* sb = b.surface();
        cairo_surface_flush(sa);
        cairo_surface_flush(sb);
        const int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
        if (w != cairo_image_surface_get_width(sb) || h != cairo_image_surface_get_height(sb)) {
            return "sizes differ";
        }
        for (int y = 0; y < h; ++y) {
            const auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sa) +
                                                               y * cairo_image_surface_get_stride(sa));
            const auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sb) +
                                                               y * cairo_image_surface_get_stride(sb));
            for (int x = 0; x < w; ++x) {
                if (ra[x] != rb[x]) {
                    char text[96];
                    std::snprintf(text, sizeof text, "pixel (%d, %d): %08x composed, %08x drawn", x, y, ra[x],
                                  rb[x]);
                    return text;
                }
            }
        }
        return "";
    }

    // Composes (layers kept from the frame before) and draws from scratch; they must agree.
    void expectComposedEqualsDrawn(const std::string& what) {
        auto composed = frame(true);
        auto drawn = frame(false);
        EXPECT_EQ(difference(*composed, *drawn), "") << what;
    }

    std::shared_ptr<TableViewCell> cell(int row) { return table->cellForRowAtIndexPath(IndexPath{0, row}); }

public:
    void advanceClock(double seconds) { advance(seconds); }

protected:
    std::shared_ptr<KeptRows> rows = std::make_shared<KeptRows>();
    std::shared_ptr<TableView> table;
};

TEST_F(KeptLayerTest, RowsGoIntoLayersOnceUnchangedAndAreComposedFromThem) {
    const int rowsOnScreen = static_cast<int>(table->visibleCells().size());
    ASSERT_GT(rowsOnScreen, 5);
    struct Frame {
        const char* name;
        long drawn;    // rows drawn into their layers
        long composed; // rows composed from their layers as they stood
    };
    // New rows are drawn as usual, go into layers at the first frame that finds them unchanged, and are
    // composed from then on.
    for (const Frame& f : {Frame{"first frame", 0, 0}, Frame{"second frame", rowsOnScreen, 0},
                           Frame{"third frame", 0, rowsOnScreen}}) {
        const auto before = Renderer::keptLayerCounts();
        expectComposedEqualsDrawn(f.name);
        const auto after = Renderer::keptLayerCounts();
        EXPECT_EQ(after.drawn - before.drawn, f.drawn) << f.name;
        EXPECT_EQ(after.composed - before.composed, f.composed) << f.name;
    }
}

TEST_F(KeptLayerTest, RowsScrolledByAFewPointsAreComposedFromTheirLayers) {
    expectComposedEqualsDrawn("first frame");
    expectComposedEqualsDrawn("layers drawn");
    for (int i = 1; i <= 3; ++i) {
        table->setContentOffset(Point{0, 6.0 * i});
        window->layoutIfNeeded();
        const auto before = Renderer::keptLayerCounts();
        expectComposedEqualsDrawn("scrolled by 6 points");
        const auto after = Renderer::keptLayerCounts();
        // Every row comes from its layer but the two that the table's edges cut through (drawn as usual).
        EXPECT_EQ(after.composed - before.composed, static_cast<long>(table->visibleCells().size()) - 2);
    }
}

TEST_F(KeptLayerTest, RowsThatChangeOnEveryFrameAreNeverDrawnTwice) {
    // A flick: every frame shows other rows in the reused cells.
    for (int i = 0; i < 4; ++i) {
        const auto before = Renderer::keptLayerCounts();
        table->setContentOffset(Point{0, 416.0 * (i + 1)});
        expectComposedEqualsDrawn("flicked by a screen");
        const auto after = Renderer::keptLayerCounts();
        EXPECT_EQ(after.drawn - before.drawn, 0);
    }
}

// Layers are composed by copying their opaque pixels into the frame: where rows leave gaps clear over a
// patterned ground, and where a row lies past the picture's edge by its clear ring, the frame is the one
// painting the layers through Cairo gives, and the one drawing everything gives.
TEST_F(KeptLayerTest, LayersCopiedStraightGiveThePaintedPixels) {
    // Stripes under a clear table: the rows' clear pixels must leave them as they are.
    auto ground = make<ImageView>(Rect(0, 64, 320, 416));
    ground->setImage(Image::draw(Size{320, 416}, 2.0, [](cairo_t* cr) {
        for (int i = 0; i < 52; ++i) {
            cairo_set_source_rgb(cr, (i % 3) * 0.4, 0.3 + (i % 2) * 0.5, 0.6);
            cairo_rectangle(cr, 0, i * 8, 320, 8);
            cairo_fill(cr);
        }
    }));
    window->insertSubview(ground, 0);
    table->setBackgroundColor(Color::clear());
    table->setSeparatorColor(Color::clear());
    for (const auto& row : table->visibleCells()) {
        // Opaque parts with clear gaps between them: text only on opaque grounds.
        row->setBackgroundColor(Color::clear());
        row->contentView()->setBackgroundColor(Color::clear());
        row->setAccessoryType(TableViewCellAccessory::None);
        row->textLabel()->setBackgroundColor(Color::rgb(250, 250, 240));
        row->detailTextLabel()->setBackgroundColor(Color::rgb(220, 235, 250));
    }
    // The last row ends at the picture's foot: its clear ring lies past it.
    ASSERT_EQ(table->visibleCells().size(), 8u);
    window->layoutIfNeeded();
    frame(true);
    frame(true); // the layers drawn
    const auto before = Renderer::keptLayerCounts();
    auto copied = frame(true);
    const auto after = Renderer::keptLayerCounts();
    EXPECT_GT(after.copied - before.copied, 3);
    EXPECT_EQ(after.copied - before.copied, after.composed - before.composed);
    Renderer::setComposesLayersDirectly(false);
    auto painted = frame(true);
    EXPECT_EQ(Renderer::keptLayerCounts().copied, after.copied);
    Renderer::setComposesLayersDirectly(true);
    EXPECT_EQ(difference(*copied, *painted), "");
    EXPECT_EQ(difference(*copied, *frame(false)), "");
}

struct KeptDamageCase {
    const char* name;
    std::function<void(KeptLayerTest&, TableView&)> change;
    int rowsRedrawn; // rows drawn into their layers again by the frame after the change (-1: not checked;
                     // a row that cannot be kept is drawn where it belongs, not into a layer)
};

class KeptLayerDamageTest : public KeptLayerTest, public ::testing::WithParamInterface<int> {};

std::vector<KeptDamageCase> keptDamageCases() {
    auto cellOf = [](TableView& table, int row) { return table.cellForRowAtIndexPath(IndexPath{0, row}); };
    return {
        {"a text inside a row",
         [=](KeptLayerTest&, TableView& t) { cellOf(t, 2)->textLabel()->setText("改了"); }, 1},
        {"a picture inside a row",
         [=](KeptLayerTest&, TableView& t) {
             cellOf(t, 3)->imageView()->setImage(keptSwatch(0.9, 0.1, 0.1));
         },
         1},
        {"a view moved inside a row",
         [=](KeptLayerTest&, TableView& t) {
             auto label = cellOf(t, 1)->detailTextLabel();
             label->setFrame(label->frame().offsetBy(30, 2));
         },
         1},
        {"a view hidden inside a row",
         [=](KeptLayerTest&, TableView& t) { cellOf(t, 4)->detailTextLabel()->setHidden(true); }, 1},
        {"a view removed from a row",
         [=](KeptLayerTest&, TableView& t) { cellOf(t, 5)->textLabel()->removeFromSuperview(); }, 1},
        {"a view added to a row",
         [=](KeptLayerTest&, TableView& t) {
             auto badge = make<View>(Rect(250, 10, 20, 20));
             badge->setBackgroundColor(Color::rgb(0, 160, 0));
             cellOf(t, 0)->contentView()->addSubview(badge);
         },
         1},
        {"alpha inside a row",
         [=](KeptLayerTest&, TableView& t) { cellOf(t, 2)->textLabel()->setAlpha(0.4); }, 1},
        {"alpha of a whole row", [=](KeptLayerTest&, TableView& t) { cellOf(t, 3)->setAlpha(0.5); }, 0},
        {"a background colour",
         [=](KeptLayerTest&, TableView& t) { cellOf(t, 1)->setBackgroundColor(Color::rgb(230, 240, 255)); },
         1},
        {"a row selected",
         [=](KeptLayerTest&, TableView& t) {
             t.selectRowAtIndexPath(IndexPath{0, 2}, false, TableViewScrollPosition::None);
         },
         1},
        {"the separator colour",
         [=](KeptLayerTest&, TableView& t) { t.setSeparatorColor(Color::rgb(255, 0, 0)); }, -1},
        {"a scroll by whole pixels",
         [=](KeptLayerTest&, TableView& t) {
             t.setContentOffset(Point{0, 30});
         },
         -1},
        {"a scroll between device pixels",
         [=](KeptLayerTest&, TableView& t) {
             t.setContentOffset(Point{0, 30.25});
         },
         -1},
        {"a scroll by a screen",
         [=](KeptLayerTest&, TableView& t) {
             t.setContentOffset(Point{0, 416});
         },
         -1},
        {"the whole table faded (rows composed into its group)",
         [=](KeptLayerTest&, TableView& t) { t.setAlpha(0.6); }, 0},
        {"the table clipped with round corners",
         [=](KeptLayerTest&, TableView& t) {
             t.layer().setCornerRadius(12);
             t.setClipsToBounds(true);
         },
         0},
        {"the table moved between device pixels",
         [=](KeptLayerTest&, TableView& t) { t.setFrame(t.frame().offsetBy(0.25, 0)); }, 0},
        {"a row moved by a transform",
         [=](KeptLayerTest&, TableView& t) { cellOf(t, 2)->setTransform(AffineTransform::scale(0.9, 0.9)); },
         -1},
        {"a rounded corner on a row",
         [=](KeptLayerTest&, TableView& t) {
             cellOf(t, 2)->layer().setCornerRadius(9);
             cellOf(t, 2)->setClipsToBounds(true);
         },
         -1},
        {"a shadow on a view in a row",
         [=](KeptLayerTest&, TableView& t) {
             auto label = cellOf(t, 1)->textLabel();
             label->layer().setShadowOpacity(0.5);
             label->layer().setShadowRadius(2);
         },
         1},
        {"an unmarked custom view's own state",
         [=](KeptLayerTest&, TableView& t) {
             auto custom =
                 std::dynamic_pointer_cast<KeptUnmarkedSwatch>(cellOf(t, 6)->contentView()->viewWithTag(77));
             custom->red = 0.1;
         },
         -1},
        {"a button disabled inside a row",
         [=](KeptLayerTest&, TableView& t) {
             std::dynamic_pointer_cast<Button>(cellOf(t, 5)->contentView()->viewWithTag(78))
                 ->setEnabled(false);
         },
         1},
        {"a button highlighted inside a row",
         [=](KeptLayerTest&, TableView& t) {
             std::dynamic_pointer_cast<Button>(cellOf(t, 5)->contentView()->viewWithTag(78))
                 ->setHighlighted(true);
         },
         1},
        {"a button's background picture inside a row",
         [=](KeptLayerTest&, TableView& t) {
             std::dynamic_pointer_cast<Button>(cellOf(t, 5)->contentView()->viewWithTag(78))
                 ->setBackgroundImage(keptSwatch(0.2, 0.9, 0.2));
         },
         1},
        {"a marked custom view's own state",
         [=](KeptLayerTest&, TableView& t) {
             std::dynamic_pointer_cast<KeptMarkedSwatch>(cellOf(t, 4)->contentView()->viewWithTag(79))
                 ->setRed(0.9);
         },
         1},
        {"an unmarked change in a subclass of a marked class",
         [=](KeptLayerTest&, TableView& t) {
             std::dynamic_pointer_cast<KeptMarkedSwatch>(cellOf(t, 7)->contentView()->viewWithTag(80))
                 ->green = 0.9;
         },
         -1},
        {"a keyed animation in a row",
         [=](KeptLayerTest& test, TableView& t) {
             BasicAnimation fade("opacity");
             fade.setFromValue(1.0);
             fade.setToValue(0.0);
             fade.setDuration(1.0);
             cellOf(t, 3)->textLabel()->layer().addAnimation(fade, "fade");
             test.advanceClock(0.5);
         },
         0},
    };
}

TEST_P(KeptLayerDamageTest, ComposedFrameIsTheDrawnFrame) {
    const KeptDamageCase c = keptDamageCases()[static_cast<size_t>(GetParam())];
    // A row that can never be kept (a view in it draws state that nothing marks) beside rows that can.
    auto custom = make<KeptUnmarkedSwatch>(Rect(200, 8, 16, 16));
    custom->setTag(77);
    cell(6)->contentView()->addSubview(custom);
    // Rows with views of classes that mark: a button with a background picture (disabled and highlighted
    // states have none of their own), a custom view of a class that answers for itself, and one of a
    // subclass that does not (its row is drawn as usual).
    auto button = Button::create(ButtonType::Custom, Rect(230, 10, 40, 30));
    button->setBackgroundImage(keptSwatch(0.9, 0.5, 0.1));
    button->setTitle("听");
    button->setTag(78);
    cell(5)->contentView()->addSubview(button);
    auto marked = make<KeptMarkedSwatch>(Rect(200, 8, 16, 16));
    marked->setTag(79);
    cell(4)->contentView()->addSubview(marked);
    auto subclass = make<KeptMarkedSwatchSubclass>(Rect(200, 8, 16, 16));
    subclass->setTag(80);
    cell(7)->contentView()->addSubview(subclass);
    expectComposedEqualsDrawn(std::string(c.name) + ": before");
    expectComposedEqualsDrawn(std::string(c.name) + ": layers drawn");
    expectComposedEqualsDrawn(std::string(c.name) + ": layers in place");
    const auto before = Renderer::keptLayerCounts();
    c.change(*this, *table);
    expectComposedEqualsDrawn(c.name);
    // Once more with nothing changed: what changed goes into its layer again, the rest is composed.
    expectComposedEqualsDrawn(std::string(c.name) + ": after");
    const auto after = Renderer::keptLayerCounts();
    if (c.rowsRedrawn >= 0) {
        EXPECT_EQ(after.drawn - before.drawn, c.rowsRedrawn) << c.name;
    }
    expectComposedEqualsDrawn(std::string(c.name) + ": later");
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptLayerDamageTest,
                         ::testing::Range(0, static_cast<int>(keptDamageCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = keptDamageCases()[static_cast<size_t>(info.param)].name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace ui
