// The placeholder text view: its label (tag 999) is made once when there is a placeholder, in the view's
// font and the placeholder colour behind the text, and it shows exactly while the text is empty, through
// typing (the text views' did-change notice) as through setText().
#include <gtest/gtest.h>

#include "app/community/messages/MWPlaceHolderTextView.h"
#include "platform/core/NotificationCenter.h"

namespace {

TEST(PlaceHolderTextViewTest, ThePlaceholderShowsExactlyWhileTheTextIsEmpty) {
    auto view = MWPlaceHolderTextView::create(ui::Rect{6, 5, 308, 40});
    EXPECT_EQ(view->placeholder(), "");
    EXPECT_EQ(view->placeholderColor(), ui::Color::lightGray());
    view->layoutIfNeeded();
    EXPECT_FALSE(view->viewWithTag(MWPlaceHolderTextView::kPlaceholderLabelTag))
        << "no placeholder: no label";

    view->setFont(ui::Font::system(15));
    view->setPlaceholder("回复小明爸爸:");
    auto label =
        std::dynamic_pointer_cast<ui::Label>(view->viewWithTag(MWPlaceHolderTextView::kPlaceholderLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label, view->placeHolderLabel());
    EXPECT_EQ(label->text(), "回复小明爸爸:");
    EXPECT_EQ(label->frame().origin, (ui::Point{8, 8}));
    EXPECT_LE(label->frame().width(), 308 - 16);
    EXPECT_GT(label->frame().height(), 0) << "fitted to its text";
    EXPECT_EQ(label->font(), ui::Font::system(15));
    EXPECT_EQ(label->textColor(), ui::Color::lightGray());
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(view->subviews().front(), label) << "behind the text";
    EXPECT_EQ(label->alpha(), 1);

    struct Step {
        const char* name;
        std::function<void()> act;
        double alpha;
    };
    const Step steps[] = {
        {"typing", [&] { view->insertText("谢"); }, 0},
        {"deleting the last character",
         [&] {
             view->replaceText({0, 1}, "");
         },
         1},
        {"setText", [&] { view->setText("谢谢"); }, 0},
        {"setText empty", [&] { view->setText(""); }, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(label->alpha(), step.alpha);
    }
    view->layoutIfNeeded();
    EXPECT_EQ(view->viewWithTag(MWPlaceHolderTextView::kPlaceholderLabelTag), label) << "made once";

    view->setPlaceholderColor(ui::Color::rgb(200, 0, 0));
    EXPECT_EQ(label->textColor(), ui::Color::rgb(200, 0, 0));
}

TEST(PlaceHolderTextViewTest, AViewFollowsOnlyItsOwnEditsAndStopsWhenItGoes) {
    auto first = MWPlaceHolderTextView::create(ui::Rect{0, 0, 200, 40});
    auto second = MWPlaceHolderTextView::create(ui::Rect{0, 0, 200, 40});
    first->setPlaceholder("写评论");
    second->setPlaceholder("写评论");
    // The first view's text changes behind its back (the plain text view's setter tells nobody): only its
    // own notice would hide its placeholder, never another view's.
    static_cast<ui::TextView&>(*first).setText("已有");
    second->insertText("好");
    EXPECT_EQ(first->placeHolderLabel()->alpha(), 1) << "another view's edit leaves it alone";
    EXPECT_EQ(second->placeHolderLabel()->alpha(), 0);
    first.reset();
    // The notice of a remaining view reaches nobody that is gone.
    second->replaceText({0, 1}, "");
    EXPECT_EQ(second->placeHolderLabel()->alpha(), 1);
}

} // namespace
