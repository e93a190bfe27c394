/*
 * Shows the radio's programme list in a panel over the key window, marks the running programme and
 * closes again on a tap. The opener set up by registerPicker builds a picker through the
 * factories, makes the radio its delegate and calls showColumnView. The factories fill the item
 * list before the views are built, and the rows later read that list together with the shown id.
 * Closing has two stages: removeView starts the transitions, and the end of the panel's transition
 * tells the delegate and takes the picker out of the window.
 */
#include "app/player/radioui/MWStreamingColumnView.h"

#include "app/player/MWStreamingRadioController.h"
#include "app/player/radio/MWRadioColumManager.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

// The panel and the mask both get their transitions here, so they share one duration and finish
// together.
std::shared_ptr<ui::Transition> makeTransition(const std::string& type, const std::string& subtype) {
    auto t = std::make_shared<ui::Transition>();
    t->setType(type);
    t->setSubtype(subtype);
    t->setDuration(MWStreamingColumnView::kTransitionDuration);
    return t;
}

// Made without text; buildViews fills it in only when there are no programmes to list.
std::shared_ptr<ui::Label> messageLabel(const ui::Rect& frame) {
    auto label = ui::make<ui::Label>(frame);
    label->setFont(ui::Font::system(18));
    label->setTextColor(ui::Color::rgb(103, 103, 103));
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

} // namespace

// ---- The row ----

MWStreamColumnCell::MWStreamColumnCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    // Added first so that it lies beneath the picture and the texts: it is the coloured strip
    // behind the running programme.
    backLabel_ = ui::make<ui::Label>(ui::Rect(5, 0, 280, 30));
    backLabel_->setBackgroundColor(ui::Color::rgb(255, 237, 181));
    backLabel_->layer().setCornerRadius(4);
    // Without clipping, the rounded corners would not cut the label's background.
    backLabel_->layer().setMasksToBounds(true);
    contentView()->addSubview(backLabel_);
    listenView_ = ui::make<ui::ImageView>(ui::Rect(10, 0, 27, 27));
    listenView_->setImageNamed("comumn_listen.png");
    contentView()->addSubview(listenView_);
    auto rowLabel = [this](const ui::Rect& frame) {
        auto label = ui::make<ui::Label>(frame);
        label->setFont(ui::Font::system(16));
        label->setTextColor(ui::Color::rgb(102, 102, 102));
        label->setBackgroundColor(ui::Color::clear());
        contentView()->addSubview(label);
        return label;
    };
    timeLabel_ = rowLabel(ui::Rect(40, 6, 200, 20));
    // The time label reaches from 40 to 240 and this one starts at 160, so they overlap. The clear
    // background keeps the name label from covering the time.
    namelabel_ = rowLabel(ui::Rect(160, 6, 200, 20));
}

// Rows are reused, so both parts of the mark are set on every call, also to hidden. Otherwise a
// row that once showed the running programme would carry its mark to another.
void MWStreamColumnCell::updateCell(const MWColumnInfo& column, bool ishide) {
    namelabel_->setText(column.columnName());
    timeLabel_->setText(mwradio::columnTimeText(column));
    backLabel_->setHidden(ishide);
    listenView_->setHidden(ishide);
}

// ---- The picker ----

MWStreamingColumnView::MWStreamingColumnView() : ui::View(ui::Screen::main().bounds()) {}

// Takes the programmes known at this moment. A picker opened before they arrive shows the waiting
// text and does not fill itself later.
std::shared_ptr<MWStreamingColumnView> MWStreamingColumnView::initWithClumns() {
    return initWithColumns(MWRadioColumManager::instance()->columns());
}

std::shared_ptr<MWStreamingColumnView> MWStreamingColumnView::initWithColumns(Columns columns) {
    // The views need shared_from_this(), which works only once a shared pointer owns the picker.
    // That is why they are built here and not in the constructor.
    auto picker = std::make_shared<MWStreamingColumnView>();
    // A column may be null only through a faulty caller; such an entry is left out, not shown blank.
    for (auto& column : columns) {
        if (column) picker->items_.push_back(std::move(column));
    }
    picker->buildViews();
    return picker;
}

// Runs once, after the items are in place, because the choice between the table and the waiting
// text is made here.
void MWStreamingColumnView::buildViews() {
    const ui::Rect screen = ui::Screen::main().bounds();
    auto self = std::static_pointer_cast<MWStreamingColumnView>(shared_from_this());

    blackMaskView_ = ui::make<ui::View>(ui::Rect(0, 0, screen.width(), screen.height()));
    blackMaskView_->setBackgroundColor(ui::Color::black());
    blackMaskView_->setAlpha(0.6);
    auto maskTap = std::make_shared<ui::TapGestureRecognizer>();
    maskTap->addTarget(self, &MWStreamingColumnView::removeView);
    blackMaskView_->addGestureRecognizer(maskTap);
    addSubview(blackMaskView_);

    animationView_ = ui::make<ui::ImageView>(ui::Rect(0, 84, 320, 380));
    if (auto panel = ui::Image::named("new_radio_background")) {
        // The top and bottom 100 points keep their shape and only the part between stretches: in a
        // panel 380 high that is the middle 180.
        animationView_->setImage(panel->resizable(ui::EdgeInsets{100, 0, 100, 0}));
    } else {
        animationView_->setImageNamed("new_radio_background");
    }
    // The table and the close button live inside this image view, so it has to accept touches
    // itself for them to receive any.
    animationView_->setUserInteractionEnabled(true);
    addSubview(animationView_);

    scrollView_ = ui::make<ui::ScrollView>(ui::Rect(10, 61, 295, 284));
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    // The content is smaller than the frame, 280 against 295 and 284, so this view has nothing to
    // scroll; the table inside does the scrolling.
    scrollView_->setContentSize(ui::Size{280, 280});
    animationView_->addSubview(scrollView_);

    tableView_ = ui::make<ui::TableView>(ui::Rect(5, 0, 290, 284), ui::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setShowsVerticalScrollIndicator(true);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setRowHeight(kRowHeight);
    // These pointers share the picker's own reference count but point at its delegate part, so no
    // second owner comes into being. The data source below is made the same way.
    tableView_->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    tableView_->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    scrollView_->addSubview(tableView_);

    closeButton_ = ui::make<ui::Button>(ui::Rect(230, 22, 43, 25));
    closeButton_->setBackgroundImageNamed("shouqi.png");
    closeButton_->setAccessibilityLabel("收起"); // what its picture says
    closeButton_->addTarget(self, &MWStreamingColumnView::removeView, ui::ControlEventTouchUpInside);
    animationView_->addSubview(closeButton_);

    auto title = ui::make<ui::Label>(ui::Rect(113, 22, 200, 25));
    title->setText("电台栏目单");
    title->setTextColor(ui::Color::whiteColor());
    title->setFont(ui::Font::system(18));
    title->setBackgroundColor(ui::Color::clear());
    animationView_->addSubview(title);

    errorLabel_ = messageLabel(ui::Rect(100, 159, 200, 25));
    error2Label_ = messageLabel(ui::Rect(100, 184, 200, 25));
    animationView_->addSubview(errorLabel_);
    animationView_->addSubview(error2Label_);

    // Either the table or the two message lines can be seen, never both.
    const bool empty = items_.empty();
    errorLabel_->setHidden(!empty);
    error2Label_->setHidden(!empty);
    tableView_->setHidden(empty);
    if (empty) {
        errorLabel_->setText("栏目拉取中...");
        error2Label_->setText("稍后再来试下吧");
    }
}

// Expects a picker from one of the factories, since the views must exist. Clearing the closing
// flag lets a picker that was closed before be shown and closed again.
void MWStreamingColumnView::showColumnView(int32_t columnID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    radioID_ = columnID;
    closing_ = false;
    // An id that matches no programme leaves the first row selected and scrolled to, but unmarked,
    // because each row compares the id for itself.
    int row = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        // The id crosses from the server's unsigned field; equal bits are the same column.
        if (items_[i]->columnID() == static_cast<uint32_t>(columnID)) {
            row = static_cast<int>(i);
            break;
        }
    }
    // Closing leaves the panel and the mask hidden, so they have to be brought back for a second
    // showing.
    animationView_->setHidden(false);
    animationView_->layer().addAnimation(*makeTransition("push", "fromTop"), "aaa");
    blackMaskView_->setHidden(false);
    blackMaskView_->layer().addAnimation(*makeTransition("reveal", "fromBottom"), "aaa");
    if (auto window = ui::Application::shared().keyWindow()) window->addSubview(shared_from_this());
    // The rows read the id stored above, so the reload comes after it. The selection follows the
    // reload, which would otherwise drop it.
    tableView_->reloadData();
    // With no programmes there is no row 0 to select or scroll to.
    if (!items_.empty()) {
        tableView_->selectRowAtIndexPath(ui::IndexPath{0, row}, false, ui::TableViewScrollPosition::None);
        tableView_->scrollToRowAtIndexPath(ui::IndexPath{0, row}, ui::TableViewScrollPosition::Middle, false);
        tableView_->setTag(kIndicatorTag);
        // The scroll bar stays after its flash while the day's list does not fit: more rows lie below.
        tableView_->setKeepsScrollIndicators(true);
        tableView_->flashScrollIndicators();
    }
}

// Both the close button and a tap on the mask lead here.
void MWStreamingColumnView::removeView() {
    // A second tap while the panel slides away must not restart the close: the delegate hears of the
    // close once.
    if (closing_) return;
    closing_ = true;
    // The picker owns the view whose layer keeps this transition. A strong pointer in the
    // completion would make the picker hold itself until the transition ended.
    std::weak_ptr<MWStreamingColumnView> weak =
        std::static_pointer_cast<MWStreamingColumnView>(shared_from_this());
    auto panelOut = makeTransition("reveal", "fromBottom");
    panelOut->setCompletion([weak](bool finished) {
        if (auto self = weak.lock()) self->animationDidStop(finished);
    });
    // The views are hidden at once and the transitions only show them going. The delegate and the
    // window wait for the completion, whether or not it ran to its end.
    animationView_->setHidden(true);
    animationView_->layer().addAnimation(*panelOut, "bbb");
    blackMaskView_->setHidden(true);
    blackMaskView_->layer().addAnimation(*makeTransition("fade", ""), "bbb");
}

void MWStreamingColumnView::animationDidStop(bool finished) {
    (void)finished;
    auto keep = shared_from_this(); // the window may hold the last reference
    // The delegate may let go of its own reference in this call; `keep` carries the picker through
    // the removal that follows.
    if (auto d = delegate()) d->removeColumnView();
    removeFromSuperview();
}

int MWStreamingColumnView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(items_.size());
}

std::shared_ptr<ui::TableViewCell> MWStreamingColumnView::cellForRowAtIndexPath(ui::TableView& table,
                                                                                const ui::IndexPath& ip) {
    // Gives null both when no row is free for reuse and when the free one is of another kind; a
    // new row is made in either case.
    auto cell = std::dynamic_pointer_cast<MWStreamColumnCell>(
        table.dequeueReusableCell(MWStreamColumnCell::kIdentifier));
    if (!cell) {
        cell = std::make_shared<MWStreamColumnCell>(ui::TableViewCellStyle::Default,
                                                    MWStreamColumnCell::kIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(ui::Color::clear());
    }
    // An index outside the list returns the row without filling it, so nothing is read past the
    // end of the items.
    if (ip.row >= 0 && ip.row < static_cast<int>(items_.size())) {
        const auto& column = *items_[static_cast<size_t>(ip.row)];
        // The second argument means hide, so the mark stays only where the ids are equal.
        cell->updateCell(column, column.columnID() != static_cast<uint32_t>(radioID_));
    }
    return cell;
}

// ---- The live radio's hand-off ----

void MWStreamingColumnView::registerPicker() {
    MWStreamingRadioController::columnPickerOpener() =
        [](const std::shared_ptr<MWStreamingRadioController>& radio) {
            if (!radio) return;
            // An earlier picker may still be sliding away. Without its delegate it can no longer
            // report its close to the radio, which by then holds the new picker.
            if (auto old = std::dynamic_pointer_cast<MWStreamingColumnView>(radio->columnView()))
                old->setDelegate({});
            auto picker = initWithClumns();
            radio->setColumnView(picker);
            picker->setDelegate(std::static_pointer_cast<MWStreamColumnDelegate>(radio));
            auto column = radio->getCurrentColumn();
            // Without a current programme the id is 0, so the list opens at its first row unless a
            // programme really has that id.
            picker->showColumnView(column ? static_cast<int32_t>(column->columnID()) : 0);
        };
}
