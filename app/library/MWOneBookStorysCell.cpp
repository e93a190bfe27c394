#include "app/library/MWOneBookStorysCell.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"

namespace {

constexpr const char* kDefaultIconAddress = "bundle://cell_onestory_default.png";

// The grey of the duration and speaker lines.
ui::Color lineGrey() {
    return ui::Color{0.4039, 0.4039, 0.4039, 1.0};
}

// The lines' fonts, made once and never destroyed (a font holds its family's name): the name's, and the
// other lines'.
const ui::Font& nameFont() {
    static const auto* font = new ui::Font(ui::Font::system(17));
    return *font;
}
const ui::Font& lineFont() {
    static const auto* font = new ui::Font(ui::Font::system(12));
    return *font;
}

// The cell that holds a view of its own subtree (the menu button's handler finds its row this way, so
// that no handler keeps a pointer to a cell that may be gone).
MWOneBookStorysCell* enclosingCell(ui::View& view) {
    for (auto v = view.superview(); v; v = v->superview()) {
        if (auto* cell = dynamic_cast<MWOneBookStorysCell*>(v.get())) {
            return cell;
        }
    }
    return nullptr;
}

} // namespace

// ---- MWOneBookStorysCellFace ----

MWOneBookStorysCellFace::MWOneBookStorysCellFace(ui::Rect frame) : ui::View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    menu_.alpha_ = 0; // no menu picture until setMenu
}

void MWOneBookStorysCellFace::setBorder(const char* name, ui::Rect frame) {
    if (name == border_.name_ && frame == border_.frame_) {
        return;
    }
    border_.rename(name);
    border_.frame_ = frame;
    setNeedsDisplay();
}

void MWOneBookStorysCellFace::setLocalMark(const char* name, ui::Rect frame, ui::ContentMode mode) {
    localMark_.rename(name);
    localMark_.frame_ = frame;
    localMark_.mode_ = mode;
    setNeedsDisplay();
}

void MWOneBookStorysCellFace::setLocalMarkAlpha(double alpha) {
    setDrawingState(localMark_.alpha_, std::clamp(alpha, 0.0, 1.0));
}

void MWOneBookStorysCellFace::setSeparator(ui::Rect frame, const ui::Color& color) {
    separator_.frame_ = frame;
    separator_.color_ = color;
    setNeedsDisplay();
}

void MWOneBookStorysCellFace::setMenu(const char* name, ui::Rect buttonFrame, ui::EdgeInsets pictureInsets) {
    menu_.rename(name);
    menu_.frame_ = buttonFrame;
    menuInsets_ = pictureInsets;
    menu_.alpha_ = 1;
    setNeedsDisplay();
}

void MWOneBookStorysCellFace::setMenuShown(bool shown) {
    setDrawingState(menu_.alpha_, shown ? 1.0 : 0.0);
}

ui::Rect MWOneBookStorysCellFace::menuPictureFrame() const {
    // As Button::layoutSubviews places a picture without a title (no content insets, centred).
    const ui::Rect content(0, 0, menu_.frame_.width(), menu_.frame_.height());
    const ui::ImagePtr& image = menu_.image();
    ui::Rect picture;
    if (image) {
        const ui::Size size{std::min(image->size().width, std::max(0.0, content.width())),
                            std::min(image->size().height, std::max(0.0, content.height()))};
        picture = ui::Rect(content.midX() - size.width / 2, content.midY() - size.height / 2, size.width,
                           size.height)
                      .offsetBy((menuInsets_.left - menuInsets_.right) / 2,
                                (menuInsets_.top - menuInsets_.bottom) / 2);
    } else {
        picture = menuInsets_.inset(content);
    }
    return picture.offsetBy(menu_.frame_.x(), menu_.frame_.y());
}

const MWOneBookStorysCellFace::TextStyle& MWOneBookStorysCellFace::defaultTextStyle() {
    static const auto* style = [] {
        const ui::ViewText text;
        return new TextStyle{text.font, text.color, text.alignment};
    }();
    return *style;
}

const MWOneBookStorysCellFace::TextStyle*
MWOneBookStorysCellFace::sharedTextStyle(const ui::Font& font, const ui::Color& color,
                                         ui::TextAlignment alignment) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A handful of styles for the whole run (one per line kind): a list, never shrunk, so that a style
    // keeps its address.
    static auto* styles = new std::deque<TextStyle>();
    for (const TextStyle& s : *styles) {
        if (s.font == font && s.color == color && s.alignment == alignment) {
            return &s;
        }
    }
    return &styles->emplace_back(TextStyle{font, color, alignment});
}

ui::ViewText MWOneBookStorysCellFace::Text::viewText() const {
    ui::ViewText t;
    t.text = text_;
    t.box = box_;
    t.font = style_->font;
    t.color = style_->color;
    t.alignment = style_->alignment;
    return t;
}

void MWOneBookStorysCellFace::setTextStyle(TextLine line, const ui::Font& font, const ui::Color& color,
                                           ui::TextAlignment alignment) {
    setTextStyle(line, sharedTextStyle(font, color, alignment));
}

void MWOneBookStorysCellFace::setTextStyle(TextLine line, const TextStyle* shared) {
    setDrawingState(texts_[static_cast<size_t>(line)].style_, shared ? shared : &defaultTextStyle());
}

void MWOneBookStorysCellFace::setText(TextLine line, const std::string& text) {
    setDrawingState(texts_[static_cast<size_t>(line)].text_, text);
}

void MWOneBookStorysCellFace::setTextFrame(TextLine line, ui::Rect frame) {
    setDrawingState(texts_[static_cast<size_t>(line)].box_, frame);
}

std::vector<ui::ViewText> MWOneBookStorysCellFace::ownTexts() const {
    std::vector<ui::ViewText> out;
    out.reserve(texts_.size());
    for (const Text& t : texts_) {
        out.push_back(t.viewText());
    }
    return out;
}

void MWOneBookStorysCellFace::draw(cairo_t* cr, const ui::Rect&) const {
    // Each part as its own view would draw it: placed at its frame's origin, in its own bounds.
    const auto drawPicture = [cr](const Picture& picture, const ui::Rect& frame) {
        if (picture.alpha_ <= 0.001) {
            return;
        }
        const ui::Rect bounds(0, 0, frame.width(), frame.height());
        const ui::ImagePtr& image = picture.image();
        const ui::Rect target =
            !image || image->isResizable() ? bounds : ui::contentRect(picture.mode_, image->size(), bounds);
        cairo_save(cr);
        cairo_translate(cr, frame.x(), frame.y());
        if (!image) {
            ui::Renderer::drawPlaceholder(cr, bounds, std::string(picture.name_));
        } else if (picture.alpha_ < 1.0) {
            cairo_push_group(cr);
            image->drawInRect(cr, target);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, picture.alpha_);
        } else {
            image->drawInRect(cr, target);
        }
        cairo_restore(cr);
    };
    drawPicture(border_, border_.frame_);
    drawPicture(localMark_, localMark_.frame_);
    const ui::Color& c = separator_.color_;
    if (!c.isClear() && !separator_.frame_.isEmpty()) {
        cairo_save(cr);
        cairo_translate(cr, separator_.frame_.x(), separator_.frame_.y());
        cairo_rectangle(cr, 0, 0, separator_.frame_.width(), separator_.frame_.height());
        cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Over the pictures, as the labels lay over the frame picture's view.
    // Each as drawViewText draws a label's text (placed at its box's origin, in its own bounds), from the
    // shared style.
    for (const Text& t : texts_) {
        cairo_save(cr);
        cairo_translate(cr, t.box_.x(), t.box_.y());
        ui::drawText(cr, t.text_, t.style_->font, t.style_->color,
                     ui::Rect(0, 0, t.box_.width(), t.box_.height()), t.style_->alignment, 1,
                     ui::LineBreakMode::TailTruncation);
        cairo_restore(cr);
    }
    // Last, as the button lies over the row's content view.
    if (menuShown()) {
        drawPicture(menu_, menuPictureFrame());
    }
}

void MWOneBookStorysCellFace::describe(std::ostream& out) const {
    out << " image=" << border_.name_;
    if (!border_.image()) {
        out << " (missing)";
    }
    if (localMark_.alpha_ > 0) {
        out << " local=" << localMark_.name_;
    }
    if (menuShown()) {
        out << " menu=" << menu_.name_;
    }
}

// ---- MWOneBookStorysCell ----

MWOneBookStorysCell::MWOneBookStorysCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWOneBookStorysCell(style, std::move(reuseIdentifier), defaultIcon()) {}

MWOneBookStorysCell::MWOneBookStorysCell(ui::TableViewCellStyle style, std::string reuseIdentifier,
                                         ui::ImagePtr defaultIcon)
    : MWBaseCell(style, std::move(reuseIdentifier)) {
    initRadioCellUI(std::move(defaultIcon));
}

ui::ImagePtr MWOneBookStorysCell::defaultIcon() {
    static const auto* address = new std::string(kDefaultIconAddress);
    return MWNetImageView::sharedBundleImage(*address);
}

MWOneBookStorysCell::Marks& MWOneBookStorysCell::marks() {
    if (!marks_) {
        marks_ = std::make_unique<Marks>();
    }
    return *marks_;
}

const std::shared_ptr<ui::Label>& MWOneBookStorysCell::ageLabel() const {
    static const std::shared_ptr<ui::Label> none;
    return marks_ ? marks_->ageLabel : none;
}

const std::shared_ptr<ui::View>& MWOneBookStorysCell::ageStrip() const {
    static const std::shared_ptr<ui::View> none;
    return marks_ ? marks_->ageStrip : none;
}

const std::shared_ptr<ui::ImageView>& MWOneBookStorysCell::isPlayingIcon() const {
    static const std::shared_ptr<ui::ImageView> none;
    return marks_ ? marks_->isPlayingIcon : none;
}

void MWOneBookStorysCell::makeSelectedBackground() {
    if (selectedBackgroundView()) {
        return;
    }
    auto selected = ui::make<ui::View>(ui::Rect(0, 0, 320, kRowHeight));
    selected->setBackgroundColor(ui::Color{0, 0, 0, 0.2});
    setSelectedBackgroundView(selected);
}

void MWOneBookStorysCell::setSelected(bool selected, bool animated) {
    if (selected) {
        makeSelectedBackground();
    }
    MWBaseCell::setSelected(selected, animated);
}

void MWOneBookStorysCell::setHighlighted(bool highlighted, bool animated) {
    if (highlighted) {
        makeSelectedBackground();
    }
    MWBaseCell::setHighlighted(highlighted, animated);
}

void MWOneBookStorysCell::initRadioCellUI(ui::ImagePtr defaultIcon) {
    iconView_ = ui::make<MWNetImageView>(ui::Rect(7, 3, 50, 50));
    iconView_->setTag(kPictureTag);
    iconView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    iconView_->setClipsToBounds(true);
    iconView_->setDefaultImage(std::move(defaultIcon));
    contentView()->addSubview(iconView_);

    // The frame picture, the local mark and the separator (see MWOneBookStorysCellFace).
    face_ = ui::make<MWOneBookStorysCellFace>(ui::Rect(0, 0, 320, kRowHeight));
    face_->setBorder(kVideoFrameName, ui::Rect(8, 5, 65, 55));
    face_->setLocalMark(kLocalMarkName, ui::Rect(82, 40.5, 14, 10), ui::ContentMode::ScaleAspectFill);
    face_->setSeparator(ui::Rect(0, 69, 320, 1), ui::Color{0.8627, 0.8627, 0.8627, 1.0});
    contentView()->addSubview(face_);

    // The name, duration and speaker lines (clear, one line each), drawn by the face over its pictures.
    using Face = MWOneBookStorysCellFace;
    using Line = Face::TextLine;
    static const Face::TextStyle* const nameStyle =
        Face::sharedTextStyle(nameFont(), ui::Color::black(), ui::TextAlignment::Left);
    static const Face::TextStyle* const durationStyle =
        Face::sharedTextStyle(lineFont(), lineGrey(), ui::TextAlignment::Center);
    static const Face::TextStyle* const speakerStyle =
        Face::sharedTextStyle(lineFont(), lineGrey(), ui::TextAlignment::Left);
    face_->setTextStyle(Line::Name, nameStyle);
    face_->setTextFrame(Line::Name, ui::Rect(82, 18, 180, 18));
    face_->setTextStyle(Line::Duration, durationStyle);
    face_->setTextFrame(Line::Duration, ui::Rect(82, 40, 35, 12));
    face_->setTextStyle(Line::Speaker, speakerStyle);
    face_->setTextFrame(Line::Speaker, ui::Rect(122, 40, 150, 12));

    // The menu button's picture, until the button is made (downloadBtn).
    face_->setMenu(kMenuButtonName, menuButtonFrame(), kMenuPictureInsets);
}

const std::shared_ptr<ui::Button>& MWOneBookStorysCell::downloadBtn() const {
    if (!downloadBtn_) {
        const_cast<MWOneBookStorysCell*>(this)->makeMenuButton();
    }
    return downloadBtn_;
}

void MWOneBookStorysCell::makeMenuButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    downloadBtn_ = ui::Button::create(ui::ButtonType::Custom, menuButtonFrame());
    downloadBtn_->setImageNamed(kMenuButtonName);
    downloadBtn_->setExclusiveTouch(true);
    downloadBtn_->setImageEdgeInsets(kMenuPictureInsets);
    downloadBtn_->setAccessibilityLabel(kMenuLabel); // the dots alone: named for tools that tap by text
    downloadBtn_->addHandler(ui::ControlEventTouchUpInside, [](ui::Control& sender) {
        if (auto* cell = enclosingCell(sender)) {
            cell->pressButton();
        }
    });
    // Where a button made with the row lies: right above the content view (a background goes below it,
    // an accessory above).
    insertSubviewAbove(downloadBtn_, contentView());
    face_->setMenuShown(false);
}

ui::ViewPtr MWOneBookStorysCell::hitTest(ui::Point point) {
    // The point is in this row's bounds, where the button's frame is given: a touch there reaches the
    // button as it would had the button been made with the row.
    if (!downloadBtn_ && menuButtonFrame().contains(point)) {
        makeMenuButton();
    }
    return MWBaseCell::hitTest(point);
}

bool MWOneBookStorysCell::isStoryListed(const std::shared_ptr<MWAStory>& story) const {
    return MWDownLoadManager::sharedInstance()->isInMyStoryList(story);
}

void MWOneBookStorysCell::drawCell(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    story_ = story;
    if (!story) {
        return;
    }

    // 1. The local mark, and the duration and speaker lines placed after it.
    using Line = MWOneBookStorysCellFace::TextLine;
    const ui::Rect title = face_->text(Line::Name).frame();
    ui::Rect time = face_->text(Line::Duration).frame();
    ui::Rect info = face_->text(Line::Speaker).frame();
    time.size.width = 35;
    if (showLocalFlag_ && isStoryListed(story)) {
        face_->setLocalMarkAlpha(1);
        time.origin.x = title.origin.x + 20;
        info.size.width = 130;
    } else {
        face_->setLocalMarkAlpha(0);
        time.origin.x = title.origin.x;
        info.size.width = 150;
    }
    info.origin.x = time.origin.x + time.size.width + 5;
    // The 130 / 150 points of the design end 2 points inside the menu button, whose picture starts at
    // its left edge: the line stops short of it, so that a long album and speaker name ends in "…" before
    // the dots instead of running under them.
    info.size.width = std::min(info.size.width, kSpeakerLineEnd - info.origin.x);
    face_->setTextFrame(Line::Duration, time);
    face_->setTextFrame(Line::Speaker, info);

    // 2. Frame and picture by kind.
    if (story->isVideo().value_or(false)) {
        face_->setBorder(kVideoFrameName, ui::Rect(8, 7, 65, 55));
        iconView_->setFrame(ui::Rect(15, 9, 51, 51));
    } else {
        face_->setBorder(kAudioFrameName, ui::Rect(10, 5, 60, 60));
        iconView_->setFrame(ui::Rect(15, 10, 50, 50));
    }

    // 3. Picture address.
    std::string icon = story->iconURL().value_or("");
    if (icon.empty()) {
        icon = kNoIconAddress;
    }
    iconView_->setUrlPath(std::move(icon));

    // 4, 5. Name and speaker line (read in place: a row is drawn on every reuse).
    static const std::string kNone;
    const auto textOf = [](const std::optional<std::string>& v) -> const std::string& {
        return v ? *v : kNone;
    };
    face_->setText(Line::Name, textOf(story->name()));
    const std::string& speaker = textOf(story->speakerName());
    const std::string& album = textOf(story->categoryName());
    if (showCategoryName_ && !album.empty()) {
        face_->setText(Line::Speaker, "《" + album + "》 " + speaker);
    } else {
        face_->setText(Line::Speaker, speaker);
    }

    // 6. Duration in whole seconds.
    const int64_t seconds = core::Numbers::leadingInteger(textOf(story->timeLength()));
    face_->setText(Line::Duration,
                   MWUtilityClass::changToTimeFormatWithString(static_cast<int32_t>(std::clamp<int64_t>(
                       seconds, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))));

    // 7. Age strip.
    if (showAge_) {
        initAgeLabel();
        marks_->ageLabel->setText(ageRangeWithStory(*story));
    }

    // 8. Playing mark.
    if (story->isPlaying()) {
        initIsPlayingIcon();
        marks_->isPlayingIcon->setHidden(false);
    } else if (marks_ && marks_->isPlayingIcon) {
        marks_->isPlayingIcon->setHidden(true);
    }
}

void MWOneBookStorysCell::initAgeLabel() {
    Marks& m = marks();
    if (m.ageLabel) {
        return;
    }
    const ui::Rect picture = iconView_->frame();
    m.ageStrip = ui::make<ui::View>(ui::Rect(0, picture.size.height - 13, picture.size.width + 1, 15));
    m.ageStrip->setBackgroundColor(ui::Color{0, 0, 0, 0.4});
    iconView_->addSubview(m.ageStrip);
    const ui::Rect strip = m.ageStrip->frame();
    m.ageLabel =
        ui::make<ui::Label>(ui::Rect(2, strip.origin.y + 1, strip.size.width, strip.size.height - 3));
    m.ageLabel->setBackgroundColor(ui::Color::clear());
    m.ageLabel->setTextColor(ui::Color::whiteColor());
    m.ageLabel->setTextAlignment(ui::TextAlignment::Center);
    m.ageLabel->setFont(ui::Font::system(9));
    iconView_->addSubview(m.ageLabel);
}

void MWOneBookStorysCell::initIsPlayingIcon() {
    Marks& m = marks();
    if (m.isPlayingIcon) {
        return;
    }
    const ui::Rect picture = iconView_->frame();
    m.isPlayingIcon = ui::make<ui::ImageView>(ui::Rect(picture.origin.x + picture.size.width - 15,
                                                       picture.origin.y + picture.size.height - 15, 16, 16));
    m.isPlayingIcon->setImageNamed(kPlayingMarkName);
    contentView()->insertSubviewBelow(m.isPlayingIcon, face_);
}

std::string MWOneBookStorysCell::ageRangeWithStory(const MWAStory& story) {
    if (!story.ageBegin() || !story.ageEnd()) {
        return {};
    }
    if (*story.ageEnd() < 99) {
        return std::to_string(*story.ageBegin()) + "-" + std::to_string(*story.ageEnd()) + "岁";
    }
    return std::to_string(*story.ageBegin()) + "岁以上";
}

void MWOneBookStorysCell::pressButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto d = oneDelegate(); d && story_) {
        d->onePress(story_);
    }
}
