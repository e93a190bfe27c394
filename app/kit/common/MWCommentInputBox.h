#pragma once
// MWCommentInputBox: the comment and reply box that rides on the keyboard: the stretched picture
// "commentBox.png" behind a growing text view (15-point system font, 1 to 6 lines, the Send return key).
// The box is kHeight points high with one line; when the text view grows or shrinks by a line the box
// grows or shrinks upwards by the same amount, its foot staying where it is (on the keyboard's top edge,
// or the page's foot).
//
//     auto box = MWCommentInputBox::create(page->bounds().size.width, page->bounds().size.height, 30, 26);
//     box->textView()->setPlaceholder("回复Bao:");
//     box->setShouldChangeText([weak](ui::TextView& view, const std::string& replacement) { ... });
//     page->addSubview(box);
//     ...on a keyboard notice:
//     box->moveFootTo(MWCommentInputBox::footAboveKeyboard(*page, height), duration, curve);
//
// Ownership: the box owns its text view and the text view's delegate (which forwards to the handler; a
// caller may set a delegate of its own on the text view instead). Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/GrowingTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWCommentInputBox : public ui::View {
public:
    static constexpr double kHeight = 40;
    static constexpr double kFontSize = 15;
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 6;
    static constexpr double kSideInset = 6;
    static constexpr const char* kPictureName = "commentBox.png";

    // Asked before every change of the text (typing, pasting, the Send key's line break): whether to take it.
    using ShouldChangeText = std::function<bool(ui::TextView& view, const std::string& replacement)>;

    // A box `width` wide whose foot lies at `bottom` (in the coordinates of the view it will be added to),
    // its picture stretched between caps of `leftCap` and `topCap` points.
    static std::shared_ptr<MWCommentInputBox> create(double width, double bottom, double leftCap,
                                                     double topCap);

    explicit MWCommentInputBox(const ui::Rect& frame);

    const std::shared_ptr<ui::GrowingTextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::ImageView>& backgroundView() const { return background_; }

    // The handler the text view's delegate asks; unset, every change is taken.
    void setShouldChangeText(ShouldChangeText handler) { shouldChangeText_ = std::move(handler); }
    // The delegate's question: the handler's answer, yes while none is set.
    bool shouldChangeText(ui::TextView& view, const std::string& replacement);

    // Moves the box (its height kept) so that its foot lies at `bottom`, animated over `duration` seconds
    // with the animation options `options` (a keyboard's curve); at once for 0.
    void moveFootTo(double bottom, double duration, unsigned options = 0);

    // Where the foot of a box in `page` goes for a keyboard `keyboardHeight` high rising from the window's
    // foot (0: the keyboard is gone): the keyboard's top edge in the page's coordinates, never below the
    // page's foot. A page outside any window takes the keyboard from its own foot.
    static double footAboveKeyboard(const ui::View& page, double keyboardHeight);

private:
    void build(double leftCap, double topCap);
    // The text view's height moved from `from` to `to`: the box follows upwards.
    void textViewHeightChanged(double from, double to);

    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::GrowingTextView> textView_;
    std::shared_ptr<ui::TextViewDelegate> delegate_;
    ShouldChangeText shouldChangeText_;
};
