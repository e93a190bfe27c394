// The album list's header views: the bar's fading background and badge, the operation view's title and
// detail layout, and the batch row's styles.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "app/catalogue/MWBatchView.h"
#include "app/catalogue/MWOneBookNavBarView.h"
#include "app/catalogue/MWOperationView.h"
#include "app/foundation/MWImageEffects.h"
#include "app/library/MWOneBookStorysCell.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"

namespace album_header_views_test {

class AlbumHeaderViewsTest : public ::testing::Test {
protected:
    core::ManualClockScope clock_{1.5e9};
};

struct BarDelegate : MWOneBookNavBarDelegate {
    int backs = 0;
    int messages = 0;
    void oneBookBackDidClicked() override { ++backs; }
    void msgClicked() override { ++messages; }
};

TEST_F(AlbumHeaderViewsTest, BarBackgroundFadesOnlyFromASettledState) {
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "Album");
    auto background = bar->oneBookBgView();
    EXPECT_EQ(background->alpha(), 0.0);
    EXPECT_EQ(bar->titleLabel()->superview(), background) << "the title shows only with the background";

    bar->showNavBarBackground(true);
    EXPECT_TRUE(background->hasRunningAnimations());
    EXPECT_EQ(background->alpha(), 1.0);
    ui::TestDriver::advance(0.3);
    EXPECT_FALSE(background->hasRunningAnimations());

    // Shown already: a second show starts nothing.
    bar->showNavBarBackground(true);
    EXPECT_FALSE(background->hasRunningAnimations());

    // Half-way through a fade-out (the model is already 0) a show does nothing either.
    bar->showNavBarBackground(false);
    ui::TestDriver::advance(0.1);
    EXPECT_TRUE(background->hasRunningAnimations());
    bar->showNavBarBackground(true);
    EXPECT_EQ(background->alpha(), 0.0);
}

TEST_F(AlbumHeaderViewsTest, BarButtonsReachTheDelegateAndTheBadgeShowsTheLatestCount) {
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "Album");
    auto delegate = std::make_shared<BarDelegate>();
    bar->setDelegate(delegate);
    bar->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->backs, 1);

    bar->addUpdateTagWithCount(3); // no message button yet: nothing to put it on
    EXPECT_FALSE(bar->updateTagImageView());

    bar->addMsgView();
    ASSERT_TRUE(bar->msgButton());
    EXPECT_EQ(bar->msgButton()->frame(), ui::Rect(233, 28, 80, 30));
    bar->msgButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->messages, 1);

    bar->addUpdateTagWithCount(3);
    auto badge = bar->updateTagImageView();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->badgeText(), "3");
    EXPECT_EQ(badge->frame().x(), 80 - 14);
    EXPECT_EQ(badge->frame().y(), -4);
    bar->removeUpdateTag();
    EXPECT_FALSE(badge->superview());
    bar->addUpdateTagWithCount(7);
    EXPECT_EQ(bar->updateTagImageView(), badge);
    EXPECT_EQ(badge->badgeText(), "7");
    EXPECT_EQ(badge->superview(), bar->msgButton());
}

// The pictures alone (the back arrow, the play-all button, a row's menu dots, the birthday page's drawn
// title) answer to their names, so that a tap by text finds them.
TEST_F(AlbumHeaderViewsTest, PictureButtonsAnswerToTheirNames) {
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "Album");
    auto operation = MWOperationView::create();
    auto cell = std::make_shared<MWOneBookStorysCell>(ui::TableViewCellStyle::Default, "cell");
    const std::vector<std::pair<ui::ViewPtr, std::string>> cases = {
        {bar->backButton(), "返回"},
        {operation->playBtn(), "全部播放"},
        {cell->downloadBtn(), MWOneBookStorysCell::kMenuLabel},
    };
    for (const auto& [view, name] : cases) {
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(ui::TestDriver::textOf(*view), name);
    }
}

// "消息中心" is drawn over its bubble picture, so that it reads over a light header picture (drawn under
// the picture, the text was hidden by it or, with a clear picture, faint on the light ground).
TEST_F(AlbumHeaderViewsTest, TheMessageButtonsLabelReadsOverALightHeader) {
    auto holder = ui::make<ui::View>(ui::Rect(0, 0, 320, 64));
    holder->setBackgroundColor(ui::Color::rgb(211, 234, 189));
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "我的宝贝秀");
    holder->addSubview(bar);
    bar->addMsgView();
    ASSERT_TRUE(bar->msgButton());
    ASSERT_TRUE(ui::TestDriver::findView("消息中心", bar->msgButton()));
    for (const auto& finding : ui::ScreenAudit().runOn(*holder).findings) {
        if (finding.severity != ui::AuditSeverity::Error) continue; // the bar's sizes are its own
        EXPECT_EQ(finding.viewPath.find("Button"), std::string::npos)
            << auditRuleName(finding.rule) << " " << finding.viewPath << ": " << finding.reason;
    }
}

// The operation view draws its title strip and its separator itself: the pixels those two views gave.
TEST_F(AlbumHeaderViewsTest, OperationViewDrawsTheStripAndSeparatorAsTheirViewsDid) {
    auto op = MWOperationView::create();
    for (const auto& sub : op->subviews()) {
        sub->setHidden(true); // the title, the buttons and the batch row are views of their own
    }
    auto reference = ui::make<ui::View>(ui::Rect(0, 0, 320, 154));
    auto strip = ui::make<ui::ImageView>(ui::Rect(0, 0, 320, 65));
    strip->setImageNamed("collection_title_bg.png");
    reference->addSubview(strip);
    auto line = ui::make<ui::View>(ui::Rect(0, 153, 320, 1));
    line->setBackgroundColor(ui::Color(0.9137, 0.9137, 0.9059, 1.0));
    reference->addSubview(line);
    ASSERT_TRUE(op->stripImage());

    EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*op), *ui::Renderer::render(*reference)));
}

TEST_F(AlbumHeaderViewsTest, DetailTextLiftsTheTitleByItsHeight) {
    auto op = MWOperationView::create();
    op->setTitle("Album");
    op->setDetail("");
    EXPECT_FALSE(op->detailLabel());
    EXPECT_EQ(op->titleFrame().y(), 38);

    struct Case {
        std::string text;
    };
    const Case cases[] = {
        {"One short line."},
        {"A long introduction that needs two lines in the detail label of the album's strip "
         "and would need more, cut at two."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto view = MWOperationView::create();
        view->setDetail(c.text);
        auto detail = view->detailLabel();
        ASSERT_TRUE(detail);
        const double h = detail->frame().height();
        EXPECT_GT(h, 0);
        EXPECT_LE(h, 30);
        EXPECT_DOUBLE_EQ(detail->frame().y(), 60 - h);
        EXPECT_DOUBLE_EQ(detail->frame().x(), 11);
        EXPECT_DOUBLE_EQ(view->titleFrame().y(), 41 - h);
    }
}

TEST_F(AlbumHeaderViewsTest, BatchRowStyles) {
    auto op = MWOperationView::create();
    auto batch = op->batchView();
    EXPECT_EQ(batch->frame(), ui::Rect(0, 93, 320, 34));
    EXPECT_EQ(batch->downloadButton()->title(), "全部下载");
    EXPECT_EQ(batch->loveButton()->title(), "收藏列表");

    op->setIsVideo(true);
    EXPECT_EQ(batch->downloadButton()->frame(), ui::Rect(41, 1, 238, 32));
    EXPECT_TRUE(batch->loveButton()->isHidden());
    batch->setStyle(7); // unknown: unchanged
    EXPECT_TRUE(batch->loveButton()->isHidden());
    op->setIsVideo(false);
    EXPECT_EQ(batch->downloadButton()->frame(), ui::Rect(41, 1, 118, 32));
    EXPECT_EQ(batch->loveButton()->frame(), ui::Rect(160, 1, 119, 32));
    EXPECT_FALSE(batch->loveButton()->isHidden());
}

// The batch row as it was built from plain buttons (a custom button each, with a title label and its
// picture): what the self-drawing buttons must show, pixel for pixel.
struct ButtonBatchRow {
    std::shared_ptr<ui::View> row = ui::make<ui::View>(ui::Rect(0, 0, 320, 34));
    std::shared_ptr<ui::Button> download;
    std::shared_ptr<ui::Button> love;

    static std::shared_ptr<ui::Button> button(const std::string& title, const std::string& icon) {
        auto b = ui::Button::create(ui::ButtonType::Custom);
        b->setBackgroundImage(MWImageEffects::imageWithColor(ui::Color::whiteColor(), ui::Size{1, 1}));
        b->setBackgroundImage(MWImageEffects::imageWithColor(ui::Color::white(0.8), ui::Size{1, 1}),
                              ui::ControlStateHighlighted);
        b->setTitle(title);
        b->setTitleColor(ui::Color::black());
        b->titleLabel()->setFont(ui::Font::system(16));
        b->setImageNamed(icon);
        b->setImageEdgeInsets(ui::EdgeInsets{0, -4, 0, 0});
        return b;
    }
    ButtonBatchRow(const std::string& downloadIcon = "all_download_icon") {
        auto content = ui::make<ui::View>(ui::Rect(40, 0, 240, 34));
        content->setBackgroundColor(ui::Color(0.902, 0.902, 0.902, 1.0));
        content->layer().setCornerRadius(2.0);
        content->layer().setMasksToBounds(true);
        download = button("全部下载", downloadIcon);
        download->setFrame(ui::Rect(1, 1, 118, 32));
        love = button("收藏列表", "collect_list_icon");
        love->setFrame(ui::Rect(120, 1, 119, 32));
        content->addSubview(download);
        content->addSubview(love);
        row->addSubview(content);
    }
};

// Every state the row shows: the same pixels as the plain buttons gave, the titles found where their
// labels were, taps reaching the actions with the pressed look on while the finger is down.
TEST_F(AlbumHeaderViewsTest, BatchRowDrawsItsButtonsAsPlainButtonsDid) {
    struct Case {
        const char* name;
        std::function<void(MWBatchView&, ButtonBatchRow&)> apply;
    };
    const Case cases[] = {
        {"normal", [](MWBatchView&, ButtonBatchRow&) {}},
        {"download pressed",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.downloadButton()->setHighlighted(true);
             r.download->setHighlighted(true);
         }},
        {"love pressed",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.loveButton()->setHighlighted(true);
             r.love->setHighlighted(true);
         }},
        {"pressed and selected",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.downloadButton()->setSelected(true);
             b.downloadButton()->setHighlighted(true);
             r.download->setSelected(true);
             r.download->setHighlighted(true);
         }},
        {"disabled",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.downloadButton()->setEnabled(false);
             r.download->setEnabled(false);
         }},
        {"retitled",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.downloadButton()->setTitle("已下载");
             r.download->setTitle("已下载");
         }},
        {"video",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.setStyle(MWBatchView::kStyleVideo);
             r.download->setFrame(ui::Rect(1, 1, 238, 32));
             r.love->setHidden(true);
         }},
        {"video, retitled and pressed",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.setStyle(MWBatchView::kStyleVideo);
             b.downloadButton()->setTitle("已下载");
             b.downloadButton()->setHighlighted(true);
             r.download->setFrame(ui::Rect(1, 1, 238, 32));
             r.love->setHidden(true);
             r.download->setTitle("已下载");
             r.download->setHighlighted(true);
         }},
        {"back to audio",
         [](MWBatchView& b, ButtonBatchRow&) {
             b.setStyle(MWBatchView::kStyleVideo);
             b.setStyle(MWBatchView::kStyleAudio);
         }},
        {"titles too long for the buttons (the first one's icon then reaches past the ground's edge)",
         [](MWBatchView& b, ButtonBatchRow& r) {
             b.loveButton()->setTitle("收藏列表收藏列表收藏列表");
             r.love->setTitle("收藏列表收藏列表收藏列表");
             b.downloadButton()->setTitle("全部下载全部下载全部下载");
             r.download->setTitle("全部下载全部下载全部下载");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto batch = MWBatchView::initWithStyle(MWBatchView::kStyleAudio);
        ButtonBatchRow reference;
        c.apply(*batch, reference);
        EXPECT_TRUE(
            ui::TestDriver::samePixels(*ui::Renderer::render(*batch), *ui::Renderer::render(*reference.row)));
        // The titles are found (by the driver, the audit) where the title labels were.
        const std::pair<std::shared_ptr<MWBatchButton>, std::shared_ptr<ui::Button>> pairs[] = {
            {batch->downloadButton(), reference.download}, {batch->loveButton(), reference.love}};
        for (const auto& [drawn, plain] : pairs) {
            const auto texts = drawn->ownTexts();
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, plain->currentTitle());
            EXPECT_EQ(texts[0].box, plain->titleLabel()->frame());
            EXPECT_EQ(drawn->isHidden(), plain->isHidden());
        }
    }

    // A missing icon draws as its labelled placeholder in the slot a button keeps for it.
    auto missing = MWBatchView::initWithStyle(MWBatchView::kStyleAudio);
    auto lone = std::make_shared<MWBatchButton>("全部下载", "no_such_batch_icon");
    lone->setFrame(missing->downloadButton()->frame());
    lone->setGroundClip(ui::Rect(40, 0, 240, 34), 2);
    ASSERT_FALSE(lone->icon());
    missing->insertSubview(lone, 0);
    missing->downloadButton()->removeFromSuperview();
    ButtonBatchRow withMissing("no_such_batch_icon");
    EXPECT_TRUE(
        ui::TestDriver::samePixels(*ui::Renderer::render(*missing), *ui::Renderer::render(*withMissing.row)));

    // Taps: touch down with the pressed look, then the action; a disabled button takes none.
    auto batch = MWBatchView::initWithStyle(MWBatchView::kStyleAudio);
    int downs = 0;
    int ups = 0;
    bool pressedWhileDown = false;
    batch->downloadButton()->addHandler(ui::ControlEventTouchDown, [&](ui::Control& c) {
        ++downs;
        pressedWhileDown = c.isHighlighted();
    });
    batch->downloadButton()->addHandler(ui::ControlEventTouchUpInside, [&](ui::Control&) { ++ups; });
    EXPECT_TRUE(batch->downloadButton()->handleTap(ui::Touch{}));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(pressedWhileDown);
    EXPECT_FALSE(batch->downloadButton()->isHighlighted());
    batch->downloadButton()->setEnabled(false);
    EXPECT_FALSE(batch->downloadButton()->handleTap(ui::Touch{}));
    EXPECT_EQ(ups, 1);
}

// The play and back buttons draw their picture as a custom button with only that picture did, in every
// state a person sees, and a missing picture as the button's placeholder; taps reach the actions.
TEST_F(AlbumHeaderViewsTest, PictureButtonsDrawAsPlainPictureButtonsDid) {
    auto op = MWOperationView::create();
    auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "Album");
    ASSERT_TRUE(op->playBtn()->image());
    ASSERT_TRUE(bar->backButton()->image());
    const std::shared_ptr<MWPictureButton> buttons[] = {
        op->playBtn(), bar->backButton(),
        std::make_shared<MWPictureButton>(ui::Rect(3, 5, 40, 30), "no_such_header_picture.png"),
        // Smaller than its picture: the picture is cut to the bounds.
        std::make_shared<MWPictureButton>(ui::Rect(0, 0, 20, 12), "collection_play_btn.png")};
    struct State {
        const char* name;
        bool highlighted;
        bool enabled;
    };
    const State states[] = {{"normal", false, true}, {"pressed", true, true}, {"disabled", false, false}};
    for (const auto& drawn : buttons) {
        for (const auto& st : states) {
            SCOPED_TRACE(std::string(drawn->imageName()) + " " + st.name);
            auto plain = ui::Button::create(ui::ButtonType::Custom, drawn->frame());
            plain->setImageNamed(std::string(drawn->imageName()));
            auto pictureHolder = ui::make<ui::View>(ui::Rect(0, 0, 60, 60));
            auto buttonHolder = ui::make<ui::View>(ui::Rect(0, 0, 60, 60));
            auto copy = std::make_shared<MWPictureButton>(drawn->frame(), drawn->imageName());
            pictureHolder->addSubview(copy);
            buttonHolder->addSubview(plain);
            copy->setHighlighted(st.highlighted);
            plain->setHighlighted(st.highlighted);
            copy->setEnabled(st.enabled);
            plain->setEnabled(st.enabled);
            EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*pictureHolder),
                                                   *ui::Renderer::render(*buttonHolder)));
        }
    }
    // The header's own: in place, with the operation view's and the bar's other parts around them.
    auto plainPlay = ui::Button::create(ui::ButtonType::Custom, ui::Rect(255, 0, 50, 50));
    plainPlay->setImageNamed("collection_play_btn.png");
    auto reference = MWOperationView::create();
    reference->playBtn()->removeFromSuperview();
    reference->addSubview(plainPlay);
    EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*op), *ui::Renderer::render(*reference)));

    struct Target {
        int plays = 0;
        void play() { ++plays; }
    };
    auto target = std::make_shared<Target>();
    op->addPlayBtnTarget(target, &Target::play);
    EXPECT_TRUE(op->playBtn()->handleTap(ui::Touch{}));
    EXPECT_EQ(target->plays, 1);
}

// The bar as it was built from a picture view with the stretched picture, the title label inside it and a
// plain back button: the same pixels with the background hidden, half faded and shown, and a missing
// background picture as the picture view's placeholder.
TEST_F(AlbumHeaderViewsTest, BarDrawsAsItsPictureViewAndButtonDid) {
    const auto referenceBar = [](const std::string& name, const std::string& title) {
        auto bar = ui::make<ui::View>(ui::Rect(0, 0, 320, 64));
        auto background = ui::make<ui::ImageView>(bar->bounds());
        if (auto picture = ui::Image::named(name)) {
            background->setImage(picture->stretchable(1, 1));
        } else {
            background->setImageNamed(name);
        }
        bar->addSubview(background);
        auto label = ui::make<ui::Label>(ui::Rect(50, 31, 220, 22));
        label->setBackgroundColor(ui::Color::clear());
        label->setText(title);
        label->setTextColor(ui::Color(0.1843, 0.1765, 0.1765, 1.0));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::boldSystem(19));
        background->addSubview(label);
        auto back = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 25, 50, 33));
        back->setImageNamed("default_back.png");
        bar->addSubview(back);
        return std::make_pair(bar, background);
    };
    ASSERT_TRUE(ui::Image::named("nav_default_bg.png"));
    for (double alpha : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(alpha);
        auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "一百个故事");
        auto [reference, background] = referenceBar("nav_default_bg.png", "一百个故事");
        bar->oneBookBgView()->setAlpha(alpha);
        background->setAlpha(alpha);
        EXPECT_TRUE(
            ui::TestDriver::samePixels(*ui::Renderer::render(*bar), *ui::Renderer::render(*reference)));
    }
    auto missing = ui::make<ui::View>(ui::Rect(0, 0, 320, 64));
    auto drawn = std::make_shared<MWNavBarBackgroundView>(missing->bounds(), "no_such_bar_picture.png", 1, 1);
    missing->addSubview(drawn);
    auto plain = ui::make<ui::View>(ui::Rect(0, 0, 320, 64));
    auto view = ui::make<ui::ImageView>(plain->bounds());
    view->setImageNamed("no_such_bar_picture.png");
    plain->addSubview(view);
    EXPECT_FALSE(drawn->image());
    EXPECT_TRUE(ui::TestDriver::samePixels(*ui::Renderer::render(*missing), *ui::Renderer::render(*plain)));
    EXPECT_FALSE(drawn->isUserInteractionEnabled()) << "touches on the bar's ground go to the bar";
}

// The title drawn by the operation view: the pixels its title label gave, where that label was (moved up
// over an introduction), and found as a text of the view.
TEST_F(AlbumHeaderViewsTest, OperationViewDrawsTheTitleAsItsLabelDid) {
    struct Case {
        std::string title;
        std::string detail;
    };
    const Case cases[] = {
        {"一百个故事", ""},
        {"Album", "One short line."},
        {"一个很长很长很长很长很长很长很长很长很长很长的专辑名字",
         "A long introduction that needs two lines in the detail label of the album's strip and would "
         "need more, cut at two."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto op = MWOperationView::create();
        op->setTitle(c.title);
        op->setDetail(c.detail);
        auto reference = MWOperationView::create();
        reference->setDetail(c.detail);
        auto label = ui::make<ui::Label>(op->titleFrame());
        label->setBackgroundColor(ui::Color::clear());
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setTextColor(ui::Color::whiteColor());
        label->setShadowColor(ui::Color::black());
        label->setShadowOffset(ui::Size{0, 1});
        label->setFont(ui::Font::boldSystem(17));
        label->setText(c.title);
        reference->insertSubview(label, 0);
        EXPECT_EQ(op->titleFrame().y(), c.detail.empty() ? 38 : reference->titleFrame().y());
        EXPECT_TRUE(
            ui::TestDriver::samePixels(*ui::Renderer::render(*op), *ui::Renderer::render(*reference)));
        EXPECT_EQ(ui::TestDriver::findView(c.title, op), op);
    }
}

} // namespace album_header_views_test
