/*
 * Draws a course row in one of three looks, upcoming, past or current, out of a single set of
 * views. The constructor creates the views once and stacks them; drawEducationCell() then picks
 * the look from isNext_ and isCurrent_, fills in the texts and switches views on or off. A cell
 * may be drawn again in another look, so each branch also hides what the other two show. The
 * course and the flags must be set before drawing, and a null course draws as empty texts and zero
 * counts.
 */
#include "app/courses/MWEducationCell.h"

#include <string>

#include "app/foundation/MWDateCategories.h"
#include "platform/ui/Image.h"

namespace {

// The clear background lets the card or picture beneath a label show through.
std::shared_ptr<ui::Label> educationLabel(const ui::Rect& frame, const ui::Font& font,
                                          const ui::Color& color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

std::shared_ptr<ui::View> educationLine(const ui::Rect& frame, const ui::Color& color) {
    auto line = std::make_shared<ui::View>(frame);
    line->setBackgroundColor(color);
    return line;
}

std::shared_ptr<ui::ImageView> educationPicture(const ui::Rect& frame, const std::string& name) {
    auto view = std::make_shared<ui::ImageView>(frame);
    view->setImageNamed(name);
    return view;
}

// Shared by the constructor and the drawing branches, which put these colours back after another
// look has changed them.
const ui::Color kLineColor = ui::Color::rgb(221, 218, 213);
const ui::Color kGreyText = ui::Color::rgb(93, 93, 93);
const ui::Color kCountText = ui::Color::rgb(159, 158, 158);

} // namespace

MWEducationCell::MWEducationCell(std::string reuseIdentifier)
    : MWBaseCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    auto selected = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 67));
    selected->setBackgroundColor(ui::Color::white(0, 0.2));
    setSelectedBackgroundView(selected);
    setBackgroundColor(ui::Color::clear());
    contentView()->setBackgroundColor(ui::Color::clear());

    // The card is laid out 60 high here: the sides run from 0 to 60 and the bottom line sits at
    // 59. The past look moves these parts to its own height when it draws.
    mask_ = std::make_shared<ui::View>(ui::Rect(7, 0, 305, 60));
    mask_->setBackgroundColor(ui::Color::whiteColor());
    title_ = educationLabel(ui::Rect(50, 7, 320, 18), ui::Font::boldSystem(16), ui::Color::rgb(53, 48, 47));
    oldStrInfo_ = educationLabel(ui::Rect(77, 15, 218, 18), ui::Font::boldSystem(16), kGreyText);
    nextIntro_ = educationLabel(ui::Rect(77, 15, 233, 18), ui::Font::boldSystem(16), kGreyText);
    intro_ = educationLabel(ui::Rect(30, 35, 320, 18), ui::Font::system(18), ui::Color::rgb(53, 48, 47));
    introView_ = std::make_shared<MWNetImageView>(ui::Rect(7, 5, 306, 100));
    introView_->setDefaultImage(ui::Image::named("education_courseDefault.png"));
    introView_->layer().setCornerRadius(3);
    // The rounded corners cut the picture only when the view clips to its bounds.
    introView_->setClipsToBounds(true);
    introView_->setHidden(true);
    introView_->setTag(kPictureTag);
    playCountBgView_ = educationPicture(ui::Rect(153, 85, 160, 20), "education_playcount.png");
    playCount_ = educationLabel(ui::Rect(60, 30, 320, 18), ui::Font::boldSystem(14), kCountText);
    timeBgView_ = educationPicture(ui::Rect(17, 5, 45, 35), "education_weak.png");
    time_ = educationLabel(ui::Rect(23, 7, 180, 20), ui::Font::boldSystem(13), ui::Color::whiteColor());
    weak_ = educationLabel(ui::Rect(23, 22, 180, 20), ui::Font::boldSystem(11), ui::Color::whiteColor());
    topline_ = educationLine(ui::Rect(7, 0, 305, 1), kLineColor);
    downline_ = educationLine(ui::Rect(7, 59, 305, 1), kLineColor);
    leftLine_ = educationLine(ui::Rect(7, 0, 1, 60), kLineColor);
    // The card starts at x 7 and is 305 wide, so its right edge is 7 + 305 = 312; the right corner
    // pictures start at 309 and, being 4 wide, end at 313, level with this line.
    rightLine_ = educationLine(ui::Rect(312, 0, 1, 60), kLineColor);
    leftSco_ = educationPicture(ui::Rect(7, 0, 4, 4), "education_left.png");
    leftDownSco_ = educationPicture(ui::Rect(7, 60, 4, 4), "education_leftDown.png");
    rightUpSco_ = educationPicture(ui::Rect(309, 0, 4, 4), "education_rightUp.png");
    rightDownSco_ = educationPicture(ui::Rect(309, 60, 4, 4), "education_rightDown.png");
    arrowImageView_ = educationPicture(ui::Rect(290, 25, 19, 19), "cell_rightward.png");
    lineView_ = educationLine(ui::Rect(0, 59, 320, 1), ui::Color::rgb(228, 228, 228));
    lineView_->setHidden(true);

    // The order is the stacking order, later views on top. The white card comes first so that
    // texts and edges lie over it, and the play count and date texts follow their background
    // pictures; moving a background behind its text in this list would cover the text.
    for (const ui::ViewPtr& v : std::initializer_list<ui::ViewPtr>{
             mask_,      title_,           oldStrInfo_, nextIntro_,    intro_,
             introView_, playCountBgView_, playCount_,  timeBgView_,   time_,
             weak_,      topline_,         downline_,   leftLine_,     rightLine_,
             leftSco_,   leftDownSco_,     rightUpSco_, rightDownSco_, arrowImageView_,
             lineView_}) {
        contentView()->addSubview(v);
    }
}

void MWEducationCell::drawEducationCell() {
    const auto& c = courseData_;
    // The ten views that make up the framed card. Only the past look shows them, and it sets them
    // one by one because some depend on the row's place; the other looks hide them in one loop.
    const auto cardParts = std::initializer_list<ui::ViewPtr>{
        mask_,    topline_,     downline_,   leftLine_,     rightLine_,
        leftSco_, leftDownSco_, rightUpSco_, rightDownSco_, arrowImageView_};
    // Tested first, so a row flagged both next and current is drawn as upcoming.
    if (isNext_) {
        nextIntro_->setText(c ? c->strName().value_or("") : "");
        nextIntro_->setHidden(false);
        // A start of 0 means no date to show: the badge and both of its texts are hidden together,
        // and their old texts stay unseen until a dated course is drawn.
        const bool dated = c && c->uStart() >= 1;
        timeBgView_->setHidden(!dated);
        time_->setHidden(!dated);
        weak_->setHidden(!dated);
        if (dated) {
            const auto start = static_cast<core::TimePoint>(c->uStart());
            time_->setText(MWDateCategories::yearEducationFormatDateTime(start));
            weak_->setText(MWDateCategories::weakFormatDateTime(start));
        }
        for (const auto& v : cardParts)
            v->setHidden(true);
        introView_->setHidden(true);
        playCountBgView_->setHidden(true);
        playCount_->setHidden(true);
        oldStrInfo_->setHidden(true);
        title_->setHidden(true);
        return;
    }
    // A past course: issue number, name and play count on the framed card. Without a course the
    // texts read "第0期" and "播放 : 0次".
    if (!isCurrent_) {
        // Only the position changes; the size comes from the present frame. The label was built at
        // x 50, so the place has to be set here.
        title_->setFrame(ui::Rect(17, 15, title_->frame().width(), title_->frame().height()));
        title_->setTextColor(kGreyText);
        title_->setFont(ui::Font::boldSystem(16));
        title_->setText("第" + std::to_string(c ? c->courseIndex() : 0) + "期");
        title_->setHidden(false);
        oldStrInfo_->setText(c ? c->strName().value_or("") : "");
        oldStrInfo_->setHidden(false);
        // The current look uses this same label in white at the right edge, so position and colour
        // are set again on each draw.
        playCount_->setFrame(ui::Rect(77, 35, playCount_->frame().width(), playCount_->frame().height()));
        playCount_->setTextColor(kCountText);
        playCount_->setText("播放 : " + std::to_string(c ? c->uPlays() : 0) + "次");
        playCount_->setHidden(false);
        // The card is 67 high in this look. The bottom line goes to 67 - 1 = 66 and the lower
        // corners to 67 - 4 = 63, so a new height has to be carried into all of these frames.
        mask_->setFrame(ui::Rect(7, 0, 305, 67));
        mask_->setHidden(false);
        leftLine_->setFrame(ui::Rect(7, 0, 1, 67));
        rightLine_->setFrame(ui::Rect(312, 0, 1, 67));
        leftLine_->setHidden(false);
        rightLine_->setHidden(false);
        downline_->setFrame(ui::Rect(7, 66, 305, 1));
        downline_->setHidden(false);
        topline_->setHidden(hideShowTopLine_);
        // Row 0 gets the upper corners and the last row the lower ones. A list of one row
        // therefore shows all four and a middle row none, which makes the rows read as one card.
        leftSco_->setHidden(curIndex_ != 0);
        rightUpSco_->setHidden(curIndex_ != 0);
        leftDownSco_->setFrame(ui::Rect(7, 63, 4, 4));
        rightDownSco_->setFrame(ui::Rect(309, 63, 4, 4));
        leftDownSco_->setHidden(!isLast_);
        rightDownSco_->setHidden(!isLast_);
        arrowImageView_->setHidden(false);
        introView_->setHidden(true);
        playCountBgView_->setHidden(true);
        nextIntro_->setHidden(true);
        timeBgView_->setHidden(true);
        time_->setHidden(true);
        weak_->setHidden(true);
        return;
    }
    // The current course: its picture with the play count laid over the lower right. An absent
    // icon gives an empty path.
    introView_->setFrame(ui::Rect(7, 5, 306, 100));
    introView_->setUrlPath(c ? c->strIcon().value_or("") : "");
    introView_->setHidden(false);
    playCountBgView_->setHidden(false);
    const std::string text = std::to_string(c ? c->uPlays() : 0) + "  次播放";
    playCount_->setText(text);
    playCount_->setTextColor(ui::Color::whiteColor());
    // Measured with the font the label was built with; if the two differ, the right margin is off.
    // A text 60 wide starts at 320 - 60 - 10 = 250 and ends at 310, and a longer count moves the
    // start further left.
    const double width = ui::Font::boldSystem(14).widthOfText(text);
    playCount_->setFrame(
        ui::Rect(320 - width - 10, 85, playCount_->frame().width(), playCount_->frame().height()));
    playCount_->setHidden(false);
    // Clears whatever an earlier draw in the past or upcoming look left visible.
    for (const auto& v : cardParts)
        v->setHidden(true);
    title_->setHidden(true);
    oldStrInfo_->setHidden(true);
    nextIntro_->setHidden(true);
    timeBgView_->setHidden(true);
    time_->setHidden(true);
    weak_->setHidden(true);
}
