/*
 * Builds and fills two kinds of table row, one for message centre entries and one for comments.
 * Each row is made by create(), which constructs the cell and then adds its subviews in build().
 * The static heightFor() derives a row's height from its record's text layout, and update() or
 * setData() lays the same text out again to frame the label, so the heights there and the label
 * positions here have to change together. A tinted view added last covers each row and shows the
 * pressed state.
 */
#include "app/community/messages/MWMessageCells.h"

#include "app/account/MWRoundNetImageView.h"
#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCenterData.h"
#include "app/foundation/MWDateCategories.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"

namespace {

std::shared_ptr<ui::Label> makeMessageCellLabel(const ui::Rect& frame, const ui::Font& font,
                                                const ui::Color& color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

std::shared_ptr<ui::View> makeSelectionView(const ui::Rect& frame) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(ui::Color::clear());
    v->setAlpha(0.5);
    v->setClipsToBounds(true);
    // The overlay lies above the other subviews; with touches on, it would take the taps meant for
    // the avatar under it.
    v->setUserInteractionEnabled(false);
    // Over the whole row whatever height the table gives it (rows are made at the default 44 points).
    v->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    return v;
}

std::shared_ptr<MWRoundNetImageView> makeAvatar(const ui::Rect& frame) {
    auto avatar = MWRoundNetImageView::create(frame);
    avatar->layer().setBorderColor(ui::Color::rgb(200, 200, 200));
    avatar->layer().setBorderWidth(1);
    return avatar;
}

} // namespace

// ---- message centre row -----------------------------------------------------------------------------

MWMessageCenterCell::MWMessageCenterCell(const std::string& reuseIdentifier)
    : MWBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<MWMessageCenterCell> MWMessageCenterCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MWMessageCenterCell>(reuseIdentifier);
    cell->build();
    return cell;
}

void MWMessageCenterCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto dark = ui::Color::rgb(79, 72, 61);
    const auto light = ui::Color::rgb(160, 159, 152);
    recordIconImage_ = makeAvatar(ui::Rect{10, 11, 50, 50});
    recordIconImage_->setUserInteractionEnabled(false);
    title_ = makeMessageCellLabel(ui::Rect{70, 10, 180, 18}, ui::Font::system(16), dark);
    // The x of 140 is only a starting value: update() moves this label to just after the title's
    // text.
    replay_ = makeMessageCellLabel(ui::Rect{140, 10, 180, 18}, ui::Font::boldSystem(10), light);
    textMessage_ = makeMessageCellLabel(ui::Rect{70, 31, 240, 18}, ui::Font::system(14), dark);
    textMessage_->setNumberOfLines(7);
    timeLabel_ = makeMessageCellLabel(ui::Rect{70, 50, 200, 21}, ui::Font::system(12), light);
    for (const auto& v :
         std::vector<ui::ViewPtr>{recordIconImage_, title_, replay_, textMessage_, timeLabel_})
        contentView()->addSubview(v);
    selectionView_ = makeSelectionView(contentView()->bounds());
    contentView()->addSubview(selectionView_);
}

// Under three lines the row keeps a fixed 85 points. From three lines on it grows with the text:
// 60 points of text give 115, where the text ends at 31 + 60 = 91 and the time label starts at 115
// - 20 = 95. The record is not const because measuring stores its size.
double MWMessageCenterCell::heightFor(MWMessageCenterData& data) {
    return data.numLineOfText() < 3 ? 85 : data.textRect().height + 55;
}

// Fills the row from messageCenterData_ and does nothing while that is null. It needs the row's
// final rectangle because the time label is placed from the bottom edge, which moves with the text
// height.
void MWMessageCenterCell::update(const ui::Rect& rowRect) {
    if (!messageCenterData_) return;
    auto& m = *messageCenterData_;
    // Called for its side effect: it refreshes the textRect() that the frames below read.
    m.numLineOfText();
    auto f = textMessage_->frame();
    f.size.height = m.textRect().height;
    textMessage_->setFrame(f);
    timeLabel_->setFrame(ui::Rect{70, rowRect.size.height - 20, 200, 21});
    timeLabel_->setText(MWDateCategories::formatRelativeTime(static_cast<double>(m.msgctime)));

    const int32_t type = m.typeValue();
    if (type == MWMessageCenterData::kTypeComment) {
        title_->setText(m.title.value_or(""));
        const double width = ui::Font::boldSystem(17).widthOfText(m.title.value_or(""));
        // Both branches set the hidden state, as a reused row keeps what its previous message
        // left.
        replay_->setHidden(false);
        // Follows the measured title: with the title at x 70 and a width of 60, this label starts
        // at 135.
        replay_->setFrame(ui::Rect{title_->frame().origin.x + width + 5, 10, 180, 18});
        replay_->setText(m.newreplyid != 0 ? "回复了你:" : "评论了你:");
        textMessage_->setText(m.text.value_or(""));
        textMessage_->setFrame(ui::Rect{70, 31, 240, m.textRect().height});
        recordIconImage_->setDefaultImage(ui::Image::named("story_cell_default.png"));
        recordIconImage_->setUrlPath(m.icon && !m.icon->empty() ? *m.icon
                                                                : "bundle://story_cell_default.png");
    } else if (type == MWMessageCenterData::kTypeSystem) {
        title_->setText("系统消息");
        replay_->setHidden(true);
        textMessage_->setFrame(ui::Rect{title_->frame().origin.x - 5, 31, 240, m.textRect().height});
        // Only an absent text falls back to the fixed wording; a present but empty one is shown
        // empty. The icon differs: absent and empty both lead to the bundled picture.
        textMessage_->setText(m.text ? *m.text : "通过审核");
        recordIconImage_->setDefaultImage(ui::Image::named("message_center_system.png"));
        recordIconImage_->setUrlPath(m.icon && !m.icon->empty() ? *m.icon
                                                                : "bundle://message_center_system.png");
    }
}

void MWMessageCenterCell::setHighlighted(bool highlighted, bool animated) {
    MWBaseCell::setHighlighted(highlighted, animated);
    // The built-in selection style is None, so the press is shown by this half-transparent grey,
    // through which the row's content stays visible.
    selectionView_->setBackgroundColor(highlighted ? ui::Color::rgb(223, 223, 223) : ui::Color::clear());
}

// ---- comment row ------------------------------------------------------------------------------------

MWCommentCell::MWCommentCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<MWCommentCell> MWCommentCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MWCommentCell>(reuseIdentifier);
    // Has to follow make_shared: build() calls shared_from_this(), which needs a shared_ptr that
    // already owns the cell and so cannot work in the constructor.
    cell->build();
    return cell;
}

void MWCommentCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    auto line = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 1});
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    contentView()->addSubview(line);
    const auto grey = ui::Color::rgb(160, 159, 152);
    fingureImageView_ = makeAvatar(ui::Rect{10, 12, 50, 50});
    fingureImageView_->setUserInteractionEnabled(true);
    // The cell owns the avatar and the avatar its recognizer, so a strong pointer captured by the
    // handler would form a cycle and keep the cell alive for good.
    std::weak_ptr<MWCommentCell> weak = std::static_pointer_cast<MWCommentCell>(shared_from_this());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addHandler([weak](ui::GestureRecognizer&) {
        auto self = weak.lock();
        // Reads data_ when the tap happens, not when the row is built, so a reused row reports the
        // user it shows now. Without a record or a live delegate the tap does nothing.
        if (!self || !self->data_) return;
        if (auto d = self->cellDelegate_.lock()) d->fingureClick(self->data_->userID);
    });
    fingureImageView_->addGestureRecognizer(tap);
    userName_ =
        makeMessageCellLabel(ui::Rect{70, 12, 180, 18}, ui::Font::system(16), ui::Color::rgb(53, 48, 47));
    commentMessage_ = makeMessageCellLabel(ui::Rect{70, 31, 240, 18}, ui::Font::system(14), grey);
    // Zero lifts the line limit; the height is bounded by the record's measured size instead.
    commentMessage_->setNumberOfLines(0);
    timeLabel_ = makeMessageCellLabel(ui::Rect{230, 14, 80, 15}, ui::Font::system(11), grey);
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    for (const auto& v : std::vector<ui::ViewPtr>{fingureImageView_, userName_, commentMessage_, timeLabel_})
        contentView()->addSubview(v);
    selectionView_ = makeSelectionView(contentView()->bounds());
    contentView()->addSubview(selectionView_);
}

// One or two lines fit the fixed 77 points, which also hold the avatar ending at 62. Longer text
// adds 47 to its height: 60 points give 107, the 31 above the text plus 16 below it.
double MWCommentCell::heightFor(MWCommentData& data) {
    return data.numLineOfText() < 3 ? 77 : data.textRect().height + 47;
}

void MWCommentCell::setData(std::shared_ptr<MWCommentData> data) {
    // Compares pointers, not contents: passing the record already held leaves the labels
    // untouched, even if its fields have changed since.
    if (data == data_) return;
    data_ = std::move(data);
    if (!data_) return;
    // Must run before the next line, which takes the label's height from the size measured here.
    data_->numLineOfText();
    commentMessage_->setFrame(ui::Rect{70, 31, 240, data_->textRect().height});
    userName_->setText(data_->userName.value_or(""));
    fingureImageView_->setUrlPath(data_->userIcon.value_or(""));
    // The avatar is a picture only: its spoken text names whose page it opens.
    fingureImageView_->setAccessibilityLabel(data_->userName.value_or("") + "的头像");
    commentMessage_->setText(data_->message().value_or(""));
    timeLabel_->setText(MWDateCategories::formatRelativeTime(static_cast<double>(data_->createTime)));
}

void MWCommentCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    selectionView_->setBackgroundColor(highlighted ? ui::Color::rgb(223, 223, 223) : ui::Color::clear());
}
