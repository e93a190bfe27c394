/*
 * Builds the card from flat subviews at absolute coordinates in the view's own space. The
 * constructor only clears the background; drawView adds the parts back to front, so the later ones
 * lie over the earlier ones. A touch goes from the covering button through a weak pointer to
 * headerPress, and from there to the delegate if it still exists.
 */
#include "app/courses/MWEducationHeaderView.h"

#include <string>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"

namespace {

const ui::Color kHeaderLine = ui::Color::rgb(221, 218, 213);

void headerLine(ui::View& parent, const ui::Rect& frame) {
    auto line = std::make_shared<ui::View>(frame);
    line->setBackgroundColor(kHeaderLine);
    parent.addSubview(line);
}

void headerPicture(ui::View& parent, const ui::Rect& frame, const std::string& name) {
    auto picture = std::make_shared<ui::ImageView>(frame);
    picture->setImageNamed(name);
    parent.addSubview(picture);
}

std::shared_ptr<ui::Label> headerLabel(const ui::Rect& frame, const std::string& text, const ui::Font& font,
                                       const ui::Color& color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    label->setText(text);
    return label;
}

} // namespace

MWEducationHeaderView::MWEducationHeaderView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
}

void MWEducationHeaderView::drawView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // pressButton_ doubles as the mark that the card is built: a second call stops here instead of
    // stacking another set of subviews.
    if (pressButton_) return;
    auto card = std::make_shared<ui::View>(ui::Rect(7, 20, 306, 95));
    card->setBackgroundColor(ui::Color::whiteColor());
    addSubview(card);
    // The lines lie inside the card's edges: it spans x 7 to 313 and y 20 to 115, so the right
    // line starts at 312 and the bottom one at 114.
    headerLine(*this, ui::Rect(7, 20, 306, 1));
    headerLine(*this, ui::Rect(7, 114, 306, 1));
    headerLine(*this, ui::Rect(7, 20, 1, 95));
    headerLine(*this, ui::Rect(312, 20, 1, 95));
    headerPicture(*this, ui::Rect(7, 20, 4, 4), "education_left.png");
    headerPicture(*this, ui::Rect(7, 111, 4, 4), "education_leftDown.png");
    headerPicture(*this, ui::Rect(309, 20, 4, 4), "education_rightUp.png");
    headerPicture(*this, ui::Rect(309, 111, 4, 4), "education_rightDown.png");

    portrait_ = std::make_shared<MWNetImageView>(ui::Rect(17, 28, 79, 79));
    portrait_->setImage(MWNetImageView::cachedBundleImage("bundle://cell_onestory_default.png"));
    addSubview(portrait_);
    nameLabel_ = headerLabel(ui::Rect(107, 32, 50, 18), kTeacherName, ui::Font::boldSystem(16),
                             ui::Color::rgb(53, 48, 47));
    addSubview(nameLabel_);
    headerPicture(*this, ui::Rect(160, 32, 44, 18), "education_teach.png");
    // Each row is 15 high with a gap of 2, so the facts start at 55, 72 and 89.
    double y = 55;
    for (const char* fact : kTeacherFacts) {
        addSubview(headerLabel(ui::Rect(107, y, 180, 15), fact, ui::Font::boldSystem(12),
                               ui::Color::rgb(159, 158, 158)));
        y += 17;
    }
    headerPicture(*this, ui::Rect(290, 55, 19, 19), "cell_rightward.png");

    // Added last so that it lies over everything else and takes the touches. shared_from_this
    // needs a view already owned by a shared_ptr, which rules out building the card in the
    // constructor.
    pressButton_ = std::make_shared<ui::Button>(bounds());
    std::weak_ptr<MWEducationHeaderView> weak =
        std::static_pointer_cast<MWEducationHeaderView>(shared_from_this());
    pressButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->headerPress();
    });
    addSubview(pressButton_);
}

void MWEducationHeaderView::headerPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto d = headerDelegate_.lock()) d->pressButton();
}
