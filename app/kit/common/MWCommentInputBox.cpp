/*
 * Lays a growing text view over a stretched picture and keeps the box's foot in place while its
 * height follows the text. Changes of text go from the text view through a small delegate to the
 * caller's handler, and changes of height come back through a second handler that resizes the box.
 * Both hold the box weakly, since the box owns the text view and the delegate. Moving with the
 * keyboard is left to the caller, who works out the foot first and then passes it to the move.
 */
#include "app/kit/common/MWCommentInputBox.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace {

// The text view's delegate: hands every change to the box's handler.
class MWCommentInputBoxDelegate : public ui::TextViewDelegate {
public:
    explicit MWCommentInputBoxDelegate(std::weak_ptr<MWCommentInputBox> box) : box_(std::move(box)) {}
    bool textViewShouldChangeText(ui::TextView& view, ui::TextRange,
                                  const std::string& replacement) override {
        auto box = box_.lock();
        // With the box gone the change is taken, the same answer as with no handler set.
        return !box || box->shouldChangeText(view, replacement);
    }

private:
    std::weak_ptr<MWCommentInputBox> box_;
};

} // namespace

std::shared_ptr<MWCommentInputBox> MWCommentInputBox::create(double width, double bottom, double leftCap,
                                                             double topCap) {
    auto box = std::make_shared<MWCommentInputBox>(ui::Rect{0, bottom - kHeight, width, kHeight});
    // Building is a separate step because it calls shared_from_this, which works only once a
    // shared pointer owns the box, not in the constructor.
    box->build(leftCap, topCap);
    return box;
}

MWCommentInputBox::MWCommentInputBox(const ui::Rect& frame) : ui::View(frame) {}

void MWCommentInputBox::build(double leftCap, double topCap) {
    const double width = bounds().size.width;
    background_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, width, kHeight});
    // Stretched between its rounded corners, to any height the box grows to.
    if (auto picture = ui::Image::named(kPictureName))
        background_->setImage(picture->stretchable(leftCap, topCap));
    // The picture follows the box's height by itself, so the height handler only has to change the
    // box's frame.
    background_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(background_);

    // The growing view takes its one-line height on its own; it sits in the middle of the one-line box and
    // keeps that distance to the box's top while both grow.
    textView_ = std::make_shared<ui::GrowingTextView>(ui::Rect{kSideInset, 0, width - 2 * kSideInset, 0});
    textView_->setNumberOfLinesRange(kMinLines, kMaxLines);
    textView_->setFont(ui::Font::system(kFontSize));
    textView_->setReturnKeyType(ui::ReturnKeyType::Send);
    textView_->layer().setCornerRadius(4);
    // Read after the line range and font are set, since they decide the one-line height. Rounding
    // down keeps the view on a whole point: a height of 33 gives y 3, not 3.5.
    ui::Rect frame = textView_->frame();
    frame.origin.y = std::floor((kHeight - frame.height()) / 2);
    textView_->setFrame(frame);
    std::weak_ptr<MWCommentInputBox> weak = std::static_pointer_cast<MWCommentInputBox>(shared_from_this());
    // Installed after the first sizing, so that settling on the one-line height does not resize
    // the box.
    textView_->setHeightChangeHandler([weak](double from, double to) {
        if (auto box = weak.lock()) box->textViewHeightChanged(from, to);
    });
    delegate_ = std::make_shared<MWCommentInputBoxDelegate>(weak);
    // Passed as a weak pointer, so the box's own member is what keeps the delegate alive.
    textView_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(delegate_));
    addSubview(textView_);
}

bool MWCommentInputBox::shouldChangeText(ui::TextView& view, const std::string& replacement) {
    return !shouldChangeText_ || shouldChangeText_(view, replacement);
}

void MWCommentInputBox::textViewHeightChanged(double from, double to) {
    // The foot stays (on the keyboard or the page's foot): the box grows or shrinks upwards.
    ui::Rect frame = this->frame();
    // Growing from 33 to 51 moves the top up by 18 and adds 18 to the height: a box at y 440, 40
    // high, becomes y 422, 58 high, and its foot stays at 480.
    frame.origin.y -= to - from;
    frame.size.height += to - from;
    setFrame(frame);
}

void MWCommentInputBox::moveFootTo(double bottom, double duration, unsigned options) {
    ui::Rect frame = this->frame();
    frame.origin.y = bottom - frame.size.height;
    auto self = std::static_pointer_cast<MWCommentInputBox>(shared_from_this());
    std::weak_ptr<MWCommentInputBox> weak = self;
    // A negative duration counts as 0. Starting from the current state lets a move that interrupts
    // another go on from where the box is, without a jump.
    ui::View::animate(std::max(0.0, duration), 0, options | ui::AnimationOptionBeginFromCurrentState,
                      [weak, frame] {
                          if (auto box = weak.lock()) box->setFrame(frame);
                      });
}

double MWCommentInputBox::footAboveKeyboard(const ui::View& page, double keyboardHeight) {
    const double foot = page.bounds().size.height;
    if (keyboardHeight <= 0) return foot;
    if (auto window = page.window()) {
        const double pageTop = page.convertPoint(ui::Point{0, 0}, nullptr).y;
        // In a window 480 high with a keyboard of 216, a page starting at 64 gets 200. A page only
        // 100 high ends above the keyboard and keeps its own foot, 100.
        return std::min(foot, window->bounds().size.height - keyboardHeight - pageTop);
    }
    return foot - keyboardHeight;
}
