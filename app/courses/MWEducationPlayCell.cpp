/*
 * Builds a story row's views once, in the constructor, and only refills them each time a row is
 * drawn. drawRow works out the index and the line and corner flags from the row number, then
 * passes the story to drawCell, which keeps it and updates the views. The audio state has to be
 * set before either call, since drawCell reads it. Taps travel the other way: the small button's
 * forwarder and the menu button's handler call into the row, which passes them to a weakly held
 * delegate.
 */
#include "app/courses/MWEducationPlayCell.h"

#include <algorithm>
#include <limits>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"

namespace {

const ui::Color kCellLineColor = ui::Color::rgb(221, 218, 213);
const ui::Color kCellGreyText = ui::Color::rgb(159, 158, 158);

ui::ViewPtr cellLine(ui::Rect frame) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(kCellLineColor);
    return v;
}

std::shared_ptr<ui::ImageView> cellCornerPiece(ui::Point origin, const char* picture) {
    auto v = std::make_shared<ui::ImageView>(ui::Rect(origin.x, origin.y, 4, 4));
    v->setImageNamed(picture);
    return v;
}

std::shared_ptr<ui::Label> cellLabel(ui::Rect frame, const ui::Font& font, const ui::Color& color) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(font);
    l->setTextAlignment(ui::TextAlignment::Left);
    l->setTextColor(color);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

// The story's length in seconds: the leading integer of its text, held within 32 bits.
int32_t cellLengthSeconds(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    // A value beyond 32 bits is held at the limit instead of wrapping: 5000000000 becomes
    // 2147483647, while 185 passes unchanged.
    const int64_t v = core::Numbers::leadingInteger(*text);
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// The small button's delegate, owned by the row: its calls go straight to the row.
class MWEducationPlayCell::AudioForwarder : public MWEducationAudioViewDelegate {
public:
    explicit AudioForwarder(MWEducationPlayCell& cell) : cell_(cell) {}
    void audioPlayClick() override { cell_.audioPlayClick(); }
    void audioPauseClick() override { cell_.audioPauseClick(); }

private:
    MWEducationPlayCell& cell_;
};

MWEducationPlayCell::MWEducationPlayCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWBaseCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto& content = contentView();
    content->setBackgroundColor(ui::Color::rgb(247, 247, 245));

    auto card = std::make_shared<ui::View>(ui::Rect(7, 0, 306, 70));
    card->setBackgroundColor(ui::Color::whiteColor());
    content->addSubview(card);

    icon_ = std::make_shared<MWNetImageView>(ui::Rect(22, 13, 47, 47));
    icon_->setContentMode(ui::ContentMode::ScaleAspectFill);
    icon_->layer().setCornerRadius(3);
    icon_->setClipsToBounds(true);
    icon_->setDefaultImage(ui::Image::named("cell_onestory_default.png"));
    icon_->setTag(kPictureTag);
    content->addSubview(icon_);

    borderImgView_ = std::make_shared<ui::ImageView>(ui::Rect(18, 8, 55, 55));
    borderImgView_->setImageNamed("cell_single_edge_audio.png");
    borderImgView_->layer().setCornerRadius(3);
    content->addSubview(borderImgView_);

    title_ = cellLabel(ui::Rect(82, 18, 320, 18), ui::Font::boldSystem(15), ui::Color::rgb(53, 48, 47));
    content->addSubview(title_);
    infoLabel_ = cellLabel(ui::Rect(117, 39, 153, 18), ui::Font::boldSystem(12), kCellGreyText);
    content->addSubview(infoLabel_);
    larkTime_ = cellLabel(ui::Rect(82, 39, 35, 18), ui::Font::boldSystem(12), kCellGreyText);
    content->addSubview(larkTime_);

    // The lines trace the card's edge: the card starts at x 7 and is 306 wide, so the right line
    // stands at 313, and the bottom line at 69 fills the last point of the 70-point row.
    topline_ = cellLine(ui::Rect(7, 0, 306, 1));
    downline_ = cellLine(ui::Rect(7, 69, 306, 1));
    leftLine_ = cellLine(ui::Rect(7, 0, 1, 70));
    rightLine_ = cellLine(ui::Rect(313, 0, 1, 70));
    for (const auto& v : {topline_, downline_, leftLine_, rightLine_}) {
        content->addSubview(v);
    }

    audioForwarder_ = std::make_shared<AudioForwarder>(*this);
    audioView_ = MWEducationAudioView::initWithFrame(ui::Rect(30, 20, 38, 38));
    audioView_->setAudioDelegate(audioForwarder_);
    content->addSubview(audioView_);

    downloadBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 5, 50, 60));
    downloadBtn_->setImageNamed("get_more.png");
    downloadBtn_->setExclusiveTouch(true);
    downloadBtn_->setAccessibilityLabel(kMenuLabel); // the dots alone: named for tools that tap by text
    downloadBtn_->setImageEdgeInsets(ui::EdgeInsets{0, -22, 0, 0});
    // The button is the row's child and goes with it.
    downloadBtn_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { pressButton(); });
    content->addSubview(downloadBtn_);

    // Added last so that the pieces cover the ends of the lines. Each is 4 by 4 points, so 66 + 4
    // meets the row's bottom at 70 and 310 + 4 meets the right line's outer edge at 314.
    leftSco_ = cellCornerPiece({7, 0}, "education_left.png");
    leftDownSco_ = cellCornerPiece({7, 66}, "education_leftDown.png");
    rightUpSco_ = cellCornerPiece({310, 0}, "education_rightUp.png");
    rightDownSco_ = cellCornerPiece({310, 66}, "education_rightDown.png");
    for (const auto& v : {leftSco_, leftDownSco_, rightUpSco_, rightDownSco_}) {
        content->addSubview(v);
    }
}

MWEducationPlayCell::~MWEducationPlayCell() {
    if (icon_) {
        // The picture view is shared and may outlive the row, so its loading is ended here rather
        // than left to the view's own end.
        icon_->stopLoading();
    }
}

void MWEducationPlayCell::drawRow(int row, const std::vector<std::shared_ptr<MWAStory>>& stories) {
    const int count = static_cast<int>(stories.size());
    // The flags must be in place before drawCell reads them. With three stories, row 0 gets the
    // top corners, row 1 none and row 2 the bottom ones; a single story counts as first and not as
    // last.
    setIndex(row);
    setHideShowTopLine(row >= 1);
    setIsFirstCell(row == 0);
    setIsLastCell(row == count - 1 && row != 0);
    drawCell(row >= 0 && row < count ? stories[row] : nullptr);
}

void MWEducationPlayCell::drawCell(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    curData_ = story;
    if (story) {
        const auto iconURL = story->iconURL();
        icon_->setUrlPath(iconURL && !iconURL->empty() ? *iconURL : std::string(kDefaultIconAddress));
        title_->setText(story->name().value_or(""));
        audioView_->setItemName(story->name().value_or(""));
        larkTime_->setText(
            MWUtilityClass::changToTimeFormatWithString(cellLengthSeconds(story->timeLength())));
        const std::string speaker = story->speakerName().value_or("");
        const auto& category = story->categoryName();
        // With category A and speaker B the line reads 《A》 B; without a category it is B alone.
        infoLabel_->setText(!category || category->empty() ? speaker : "《" + *category + "》 " + speaker);
    } else {
        icon_->setUrlPath(kDefaultIconAddress);
        title_->setText("");
        audioView_->setItemName("");
        larkTime_->setText("");
        infoLabel_->setText("");
    }
    topline_->setHidden(hideShowTopLine_);
    // The state is applied first and the story has the last word: state 1 on a story whose
    // isPlaying is false still ends up paused.
    updateAudioState();
    if (!story || !story->isPlaying()) {
        audioView_->pause();
    }
    // Rows can be reused, so each branch sets all four pieces; otherwise a row would keep the
    // corners of its former place. The first-row case wins when both flags are set.
    if (isFirstCell_) {
        leftSco_->setHidden(false);
        rightUpSco_->setHidden(false);
        leftDownSco_->setHidden(true);
        rightDownSco_->setHidden(true);
    } else {
        leftSco_->setHidden(true);
        rightUpSco_->setHidden(true);
        leftDownSco_->setHidden(!isLastCell_);
        rightDownSco_->setHidden(!isLastCell_);
    }
}

void MWEducationPlayCell::updateAudioState() {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (audioState_) {
    case 1:
        audioView_->play();
        break;
    case 2:
        audioView_->loading();
        break;
    case 0:
    case 3:
    case 4:
        audioView_->pause();
        break;
    default:
        break;
    }
}

void MWEducationPlayCell::pressButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto d = functionDelegate_.lock()) {
        d->onePress(curData_);
    }
}

void MWEducationPlayCell::audioPlayClick() {
    clickPlayAndFlip();
}

void MWEducationPlayCell::audioPauseClick() {
    clickPlayAndFlip();
}

void MWEducationPlayCell::clickPlayAndFlip() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto d = functionDelegate_.lock();
    if (!d) {
        return;
    }
    // The delegate is told first, while the story's isPlaying still holds its value from before
    // the tap. The flag flips after that call, and not at all when the delegate is gone, so an
    // unhandled tap leaves the story unchanged.
    d->clickPlay(index_);
    if (curData_) {
        curData_->setIsPlaying(!curData_->isPlaying());
    }
}
