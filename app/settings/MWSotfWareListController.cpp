/*
 * Lists recommended apps and opens an app's address when its row or button is tapped. A page
 * starts from the list kept for the run if that has items; otherwise each appearance asks the
 * installed source. The answer updates the shared list first and then, if the page still exists,
 * replaces the waiting view with rows, an empty notice or an error view. The source and the kept
 * list are shared by all pages, while items_ is each page's own copy.
 */
#include "app/settings/MWSotfWareListController.h"

#include "app/foundation/MWImageEffects.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/settings/MWOutsideAddress.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"

namespace {

MWSotfWareListController::Source& source() {
    static MWSotfWareListController::Source s;
    return s;
}

// Outlives the pages. An empty answer is stored as well, but viewDidLoad accepts only a list with
// items, so the next page asks the source again.
std::optional<std::vector<MWSoftWareItem>>& cachedList() {
    static std::optional<std::vector<MWSoftWareItem>> list;
    return list;
}

ui::Color lineColor() {
    return ui::Color::rgb(221, 221, 221);
}

} // namespace

// ---- Cell ----

MWSoftWareCell::MWSoftWareCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, "") {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// Cells must be made here rather than with the constructor: the button's target needs the cell's
// shared pointer, which does not exist during construction, and drawCell uses the subviews without
// checking them.
std::shared_ptr<MWSoftWareCell> MWSoftWareCell::create() {
    auto cell = std::make_shared<MWSoftWareCell>();
    auto& content = *cell->contentView();
    cell->iconView_ = std::make_shared<MWNetImageView>(ui::Rect(12, 13, 60, 60));
    cell->iconView_->setClipsToBounds(true);
    cell->iconView_->setDefaultImage(ui::Image::named(kDefaultIcon));
    content.addSubview(cell->iconView_);

    // The icon ends at 12 + 60 = 72, so the texts start at x = 84.
    const double textX = cell->iconView_->frame().maxX() + 12;
    cell->title_ = ui::make<ui::Label>(ui::Rect(textX, 22, 200, 18));
    cell->title_->setFont(ui::Font::system(17));
    cell->title_->setTextColor(ui::Color::rgb(40, 40, 36));
    cell->title_->setBackgroundColor(ui::Color::clear());
    content.addSubview(cell->title_);

    // Starts where the title ends, 22 + 18 = 40, and reaches down to 72 for its two lines.
    cell->desLabel_ = ui::make<ui::Label>(ui::Rect(textX, cell->title_->frame().maxY(), 200, 32));
    cell->desLabel_->setNumberOfLines(2);
    cell->desLabel_->setFont(ui::Font::system(15));
    cell->desLabel_->setTextColor(ui::Color::rgb(158, 158, 157));
    cell->desLabel_->setBackgroundColor(ui::Color::clear());
    content.addSubview(cell->desLabel_);

    cell->downloadBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(280, 28, 28, 28));
    cell->downloadBtn_->setImageNamed("myPage_downloading_icon.png");
    cell->downloadBtn_->setAccessibilityLabel("下载");
    cell->downloadBtn_->addTarget(cell, &MWSoftWareCell::downloadClicked, ui::ControlEventTouchUpInside);
    content.addSubview(cell->downloadBtn_);

    // Fills the last point of the row: y = 84 with height 1 ends at 85, the height
    // heightForRowAtIndexPath returns. The two must change together.
    auto line = ui::make<ui::View>(ui::Rect(0, 84, 320, 1));
    line->setBackgroundColor(lineColor());
    content.addSubview(line);
    return cell;
}

// Call after setSoftData, since it copies the stored item into the views.
void MWSoftWareCell::drawCell() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // An item without a picture address keeps the default icon.
    if (!softData_.picUrl.empty()) iconView_->setUrlPath(softData_.picUrl);
    title_->setText(softData_.title);
    desLabel_->setText(softData_.desc);
}

// The delegate is held weakly, so a tap on a cell that outlives its page does nothing.
void MWSoftWareCell::downloadClicked() {
    if (auto d = softwareDelegate_.lock()) d->downLoadSoftWare(softData_);
}

// ---- List ----

void MWSotfWareListController::setBusinessListSource(Source s) {
    source() = std::move(s);
}

// Pages already open keep their rows, because items_ is a copy; the next page to load finds no
// list and asks the source.
void MWSotfWareListController::resetCache() {
    cachedList().reset();
}

MWSotfWareListController::MWSotfWareListController() {
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<MWSotfWareListController>
MWSotfWareListController::initWithHomeDataColorcolor(const ui::Color& c) {
    auto list = std::make_shared<MWSotfWareListController>();
    list->bgColor_ = c;
    return list;
}

// The table exists only after viewDidLoad, so a page dropped before that has nothing to detach.
// Otherwise the links are cleared so that a table held elsewhere no longer refers to this page.
MWSotfWareListController::~MWSotfWareListController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void MWSotfWareListController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<MWSotfWareListController>(shared_from_this());
    tableView_ = ui::make<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    // The page owns the table, so the table gets weak references back; strong ones would keep both
    // alive in a cycle.
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    if (cachedList() && !cachedList()->empty()) items_ = *cachedList();
}

void MWSotfWareListController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    // The colour is read at each appearance, since initWithHomeDataColorcolor sets it after
    // construction; a page made without one gets the blue default.
    auto bar =
        MWImageEffects::imageWithColor(bgColor_.value_or(ui::Color::rgb(85, 176, 248)), ui::Size{320, 44});
    setNavBarBackgroundWithImage(bar);
    if (emptyView_) {
        emptyView_->removeFromSuperview();
        emptyView_.reset();
    }
    // Coming back to a page with rows asks nothing, while one whose last answer was empty or
    // failed tries again without a tap.
    if (items_.empty()) startLoading();
}

void MWSotfWareListController::startLoading() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // An appearance or a tap while a request is running must not start a second one.
    if (loading_) return;
    removeNotices();
    // Without a source the page shows the empty notice and loading_ stays false, so a tap can try
    // again once a source is set.
    if (!source()) {
        showEmpty();
        return;
    }
    // The flag and the waiting view are in place before the source is called, so a source that
    // answers at once still has both cleared by its answer. Set afterwards, they would stay and
    // block later requests.
    loading_ = true;
    waitingView_ = MWNewLoadingView::create();
    waitingView_->setFrame(view()->bounds());
    view()->addSubview(waitingView_);
    std::weak_ptr<MWSotfWareListController> weak =
        std::static_pointer_cast<MWSotfWareListController>(shared_from_this());
    source()(kBusinessType, [weak](core::Result<std::vector<MWSoftWareItem>> answer) {
        auto self = weak.lock();
        // Stored before the check for the page, so an answer that arrives after the page has gone
        // still serves the next one. A failure leaves the kept list as it was. The copy must also
        // come before showList, which moves the items out of the answer.
        if (answer) cachedList() = *answer;
        if (!self) return;
        self->loading_ = false;
        self->removeNotices();
        if (!answer) {
            self->showError(answer.error());
        } else if (answer->empty()) {
            self->showEmpty();
        } else {
            self->showList(std::move(*answer));
        }
    });
}

// Works with any of the three unset, so callers need not know which notice is showing. It also
// takes away the error or empty view whose tap led to startLoading.
void MWSotfWareListController::removeNotices() {
    for (ui::ViewPtr notice : {ui::ViewPtr(waitingView_), ui::ViewPtr(errorView_), ui::ViewPtr(emptyView_)})
        if (notice) notice->removeFromSuperview();
    waitingView_.reset();
    errorView_.reset();
    emptyView_.reset();
}

void MWSotfWareListController::showList(std::vector<MWSoftWareItem> items) {
    // The rows must be replaced before the reload, because the table's row count and cells are
    // read from items_.
    items_ = std::move(items);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(lineColor());
    tableView_->reloadData();
}

// The list screens' empty notice: the brown companion picture over the text, a tap asks again.
void MWSotfWareListController::showEmpty() {
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    // A notice already on the page is kept, so a second call does not stack another over it.
    if (emptyView_) return;
    const ui::Rect b = view()->bounds();
    emptyView_ = MWEmptyView::initWithContent(kEmptyText, true);
    emptyView_->setImageName("zirudazijianying_brown.png");
    emptyView_->setChangeTextColor(ui::Color::rgb(146, 119, 85));
    emptyView_->update();
    emptyView_->setFrame(ui::Rect(0, 40, b.width(), b.height() - 40));
    emptyView_->setTag(kEmptyViewTag);
    emptyView_->setEmptyViewTouchDelegate(std::weak_ptr<MWEmptyViewTouchDelegate>(
        std::static_pointer_cast<MWSotfWareListController>(shared_from_this())));
    if (auto panel = emptyView_->emptyBackgroundView()) {
        // Only y changes, and it is worked out from the page's height, not the notice's: with a
        // page 480 high and a panel 200 high it is 240 - 100 - 30 = 110.
        const ui::Rect f = panel->frame();
        panel->setFrame(ui::Rect(f.x(), b.height() / 2 - f.height() / 2 - 30, f.width(), f.height()));
    }
    view()->addSubview(emptyView_);
}

// A failed request: the network error view over the page; its tap asks again.
void MWSotfWareListController::showError(const core::Error& error) {
    auto self = std::static_pointer_cast<MWSotfWareListController>(shared_from_this());
    // The tap calls startLoading, which can run because loading_ was cleared before this view was
    // shown, and which removes the view first.
    errorView_ = MWNewErrorView::create(error, self, &MWSotfWareListController::startLoading);
    errorView_->setFrame(view()->bounds());
    view()->addSubview(errorView_);
}

std::shared_ptr<ui::TableViewCell> MWSotfWareListController::cellForRowAtIndexPath(ui::TableView&,
                                                                                   const ui::IndexPath& ip) {
    // A new cell is made for each row. Reusing cells would need the icon reset, because drawCell
    // leaves the picture alone when an item has no address and the previous app's icon would
    // remain.
    auto cell = MWSoftWareCell::create();
    // A row outside the list gets a bare cell with no delegate, so its button does nothing.
    if (ip.row >= 0 && static_cast<size_t>(ip.row) < items_.size()) {
        cell->setSoftData(items_[static_cast<size_t>(ip.row)]);
        cell->setSoftwareDelegate(std::static_pointer_cast<MWSotfWareListController>(shared_from_this()));
        cell->drawCell();
    }
    return cell;
}

void MWSotfWareListController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row >= 0 && static_cast<size_t>(ip.row) < items_.size())
        downLoadSoftWare(items_[static_cast<size_t>(ip.row)]);
}

// Both ways of opening an app end here: the button through the cell's delegate, and a tap on the
// row through didSelectRowAtIndexPath.
void MWSotfWareListController::downLoadSoftWare(const MWSoftWareItem& item) {
    MWOutsideAddress::open(item.runUrl);
}
