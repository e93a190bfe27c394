/*
 * Builds the header of a course page from fixed positions in a 320 point wide layout and fills it
 * from the course. The constructor creates each view once, with teacherInfoView() doing the lower
 * card; refreshView() then only changes texts, picture and visibility, so it has to be called
 * after the course is set or changed. Taps on the share button and the two cards end in
 * functionDelegate_, which is locked for each call, so a delegate that is gone makes the tap do
 * nothing.
 */
#include "app/courses/MWEducationPlayPersonView.h"

#include "app/protocol/MWNetImageView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

namespace {

const ui::Color kPersonLineColor = ui::Color::rgb(221, 218, 213);
const ui::Color kPersonGreyText = ui::Color::rgb(159, 158, 158);
constexpr const char* kPersonDefaultPortraitURL = "bundle://cell_onestory_default.png";

void addPersonLine(ui::View& parent, ui::Rect frame) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(kPersonLineColor);
    parent.addSubview(v);
}

// A white card with its frame lines and its four corner pieces.
ui::ViewPtr addPersonCard(ui::View& parent, ui::Rect r) {
    // Lines and corner pieces go into the parent, not into the card, and use the parent's
    // coordinates. They are added after the card so that they are drawn over it; the card itself
    // is returned for the caller's tap recognizer.
    auto card = std::make_shared<ui::View>(r);
    card->setBackgroundColor(ui::Color::whiteColor());
    card->setUserInteractionEnabled(true);
    parent.addSubview(card);
    addPersonLine(parent, ui::Rect(r.x(), r.y(), r.width(), 1));
    addPersonLine(parent, ui::Rect(r.x(), r.maxY(), r.width(), 1));
    addPersonLine(parent, ui::Rect(r.x(), r.y(), 1, r.height()));
    addPersonLine(parent, ui::Rect(r.maxX(), r.y(), 1, r.height()));
    // For the card at (7, 89) of 306 by 130 the far edges are 313 and 219, so the last piece
    // starts at (310, 216). Being 4 points wide it reaches 314 and covers the frame line that runs
    // from 313 to 314.
    const struct {
        double x, y;
        const char* picture;
    } corners[] = {{r.x(), r.y(), "education_left.png"},
                   {r.x(), r.maxY() - 3, "education_leftDown.png"},
                   {r.maxX() - 3, r.y(), "education_rightUp.png"},
                   {r.maxX() - 3, r.maxY() - 3, "education_rightDown.png"}};
    for (const auto& c : corners) {
        auto piece = std::make_shared<ui::ImageView>(ui::Rect(c.x, c.y, 4, 4));
        piece->setImageNamed(c.picture);
        parent.addSubview(piece);
    }
    return card;
}

std::shared_ptr<ui::Label> personLabel(ui::Rect frame, const ui::Font& font, const ui::Color& color) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

} // namespace

std::shared_ptr<MWEducationPlayPersonView> MWEducationPlayPersonView::initWithFrame(ui::Rect frame) {
    return std::make_shared<MWEducationPlayPersonView>(frame);
}

// The order of creation is the drawing order: the cards come before the labels that lie on them,
// since both are children of this view.
MWEducationPlayPersonView::MWEducationPlayPersonView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());

    playLabel_ =
        personLabel(ui::Rect(17, 3, 320, 60), ui::Font::boldSystem(14), ui::Color::rgb(103, 103, 103));
    addSubview(playLabel_);

    shareButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(241, 17, 74, 30));
    shareButton_->setImageNamed("education_share.png");
    shareButton_->setAccessibilityLabel(kShareLabel); // the word is part of the picture
    // Children of this view go with it; their handlers may reach it directly.
    shareButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { shareButtonClicked(); });
    addSubview(shareButton_);

    teacherInfoView();

    // The corner pieces lie inside the card, 3 points in from its far edges (the frame lines sit on them).
    introductionCard_ = addPersonCard(*this, ui::Rect(7, 89, 306, 130));
    auto introTap = std::make_shared<ui::TapGestureRecognizer>();
    introTap->addHandler([this](ui::GestureRecognizer&) { clickInfo(); });
    introductionCard_->addGestureRecognizer(introTap);
    addPersonLine(*this, ui::Rect(17, 126, 286, 1));

    titleLabel_ = personLabel(ui::Rect(17, 47, 300, 60), ui::Font::boldSystem(14), kPersonGreyText);
    titleLabel_->setText("内容详情");
    addSubview(titleLabel_);

    infoLabel_ =
        personLabel(ui::Rect(17, 133, 288, 60), ui::Font::boldSystem(15), ui::Color::rgb(93, 93, 93));
    infoLabel_->setNumberOfLines(3);
    addSubview(infoLabel_);

    courseLabel_ = personLabel(ui::Rect(17, 79, 288, 60), ui::Font::system(17), ui::Color::black());
    courseLabel_->setNumberOfLines(3);
    addSubview(courseLabel_);

    checkLabel_ = personLabel(ui::Rect(225, 169, 100, 60), ui::Font::boldSystem(14), kPersonGreyText);
    checkLabel_->setText("查看全部 >>");
    checkLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    addSubview(checkLabel_);
}

// Meant to run once, from the constructor: each call adds another card with its labels. It creates
// the picture and name label that refreshView() fills, so it must come before any refresh.
void MWEducationPlayPersonView::teacherInfoView() {
    teacherCard_ = addPersonCard(*this, ui::Rect(7, 237, 306, 52));
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addHandler([this](ui::GestureRecognizer&) { playItemPressed(); });
    teacherCard_->addGestureRecognizer(tap);

    iconView_ = std::make_shared<MWNetImageView>(ui::Rect(18, 245, 38, 38));
    iconView_->setDefaultImage(MWNetImageView::cachedBundleImage(kPersonDefaultPortraitURL));
    addSubview(iconView_);

    // The rest of the row hangs on the picture's frame. Its right edge is 18 + 38 = 56, so the
    // texts start at 66; the name is at 245 and the line under it at 245 + 16 + 5 = 266.
    const ui::Rect icon = iconView_->frame();
    nameLabel_ =
        personLabel(ui::Rect(icon.maxX() + 10, icon.y(), 200, 16), ui::Font::system(17), ui::Color::black());
    addSubview(nameLabel_);

    auto role = personLabel(ui::Rect(icon.maxX() + 10, nameLabel_->frame().maxY() + 5, 200, 16),
                            ui::Font::system(14), kPersonGreyText);
    // Fixed text, the same for each course, so the label needs no member and is not touched by a
    // refresh.
    role->setText("特聘讲师");
    addSubview(role);

    auto arrow = std::make_shared<ui::ImageView>(ui::Rect(290, icon.y() + 7, 15, 20));
    arrow->setImageNamed("cell_rightward.png");
    addSubview(arrow);
}

void MWEducationPlayPersonView::refreshView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Without a course the view keeps what it showed before; it is not cleared.
    if (!course_) {
        return;
    }
    // Missing values are written as empty strings rather than skipped, so that nothing of an
    // earlier course stays visible.
    infoLabel_->setText(course_->strIntro().value_or(""));
    playLabel_->setText("播放次数 : " + std::to_string(course_->uPlays()));
    iconView_->setUrlPath(course_->speciaIcon().value_or(""));
    nameLabel_->setText(course_->speciaName().value_or(""));
    courseLabel_->setText(course_->strName().value_or(""));
    checkLabel_->setHidden(!course_->isAudio());
    // An audio course leaves room for the link at the card's foot. For a video course the link is
    // hidden and the text gets 20 points more, ending at 133 + 80 = 213, still above the card's
    // lower edge at 219.
    infoLabel_->setFrame(course_->isAudio() ? ui::Rect(17, 133, 288, 60) : ui::Rect(17, 133, 288, 80));
}

void MWEducationPlayPersonView::shareButtonClicked() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The locked pointer also keeps the delegate alive until its handler has returned.
    if (auto d = functionDelegate_.lock()) {
        d->clickButton();
    }
}

// Tap on the introduction card. It calls the delegate's clickDetailInfo(); the delegate's own
// clickInfo() belongs to the teacher card, so the equal names must not be mixed up.
void MWEducationPlayPersonView::clickInfo() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A video course has no detail page to open from its card.
    if (!course_ || !course_->isAudio()) {
        return;
    }
    if (auto d = functionDelegate_.lock()) {
        d->clickDetailInfo();
    }
}

// Tap on the teacher card; unlike the introduction card it asks nothing of the course, so it works
// for audio and video alike and even before a course is set.
void MWEducationPlayPersonView::playItemPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto d = functionDelegate_.lock()) {
        d->clickInfo();
    }
}
