/*
 * Builds a popup in two steps: the constructor takes a snapshot of the running contests, then
 * build() lays out the backdrop, panel, border and table around it. The table asks this view for
 * its rows, and updatePopActivityCell hands each cell its contest, or null for a filler row. A tap
 * on a contest row, a detail button or the backdrop ends in its own handler, which takes the popup
 * off its parent and tells the delegate. Row indexes map straight onto items_, which nothing here
 * changes after construction.
 */
#include "app/contest/join/MWPopActivityListView.h"

#include <algorithm>

#include "app/contest/BGVCacheHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/MWMatchData.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

// Width of the frame on all four sides, also used as the inset of the ground, title and table, so
// cells are 280 - 2 * 10 = 260 wide.
constexpr double kPopActivityBorder = 10;

ui::Color popActivityRowColor(int row) {
    return row % 2 == 0 ? ui::Color::rgb(255, 250, 240) : ui::Color::rgb(246, 238, 224);
}

} // namespace

// ---- MWPopActivityCell ----

std::shared_ptr<MWPopActivityCell> MWPopActivityCell::create() {
    // build() needs shared_from_this(), which works only once a shared_ptr owns the cell, so it
    // cannot run in the constructor.
    auto cell = std::make_shared<MWPopActivityCell>();
    cell->build();
    return cell;
}

MWPopActivityCell::MWPopActivityCell() : MWBaseCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

void MWPopActivityCell::build() {
    auto self = std::static_pointer_cast<MWPopActivityCell>(shared_from_this());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const double width = MWPopActivityListView::kPanelWidth - 2 * kPopActivityBorder;
    const double height = MWPopActivityListView::kRowHeight;
    // Carries the row colour; touches go through to the row.
    bgButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, width, height));
    bgButton_->setUserInteractionEnabled(false);
    contentView()->addSubview(bgButton_);

    // With width 260 the label spans 12 to 182 and the detail button starts at 186, so the two do
    // not overlap.
    nameLabel_ = std::make_shared<ui::Label>(ui::Rect(12, 0, width - 90, height));
    nameLabel_->setFont(ui::Font::system(15));
    nameLabel_->setTextColor(ui::Color::rgb(60, 48, 36));
    nameLabel_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(nameLabel_);

    // The 31-high button leaves 10 above and below in a 51-high row, and 10 to its right: 260 - 74
    // + 64 = 250.
    checkIDetailInforButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(width - 74, 10, 64, 31));
    checkIDetailInforButton_->setTitle(kDetailTitle);
    checkIDetailInforButton_->setTitleColor(ui::Color::rgb(214, 96, 0));
    checkIDetailInforButton_->titleLabel()->setFont(ui::Font::system(13));
    checkIDetailInforButton_->addTarget(self, &MWPopActivityCell::checkIDetailInforAction,
                                        ui::ControlEventTouchUpInside);
    contentView()->addSubview(checkIDetailInforButton_);
}

// Reads cellData_, so setCellData must come first. Cells are reused, so what depends on the row is
// written again even for a blank row; otherwise a former contest's title or button would stay.
void MWPopActivityCell::update(int row) {
    row_ = row;
    activityID_ = cellData_ ? cellData_->ID : 0;
    bgButton_->setBackgroundColor(popActivityRowColor(row));
    nameLabel_->setText(cellData_ ? cellData_->title.value_or("") : std::string());
    checkIDetailInforButton_->setHidden(cellData_ == nullptr);
}

void MWPopActivityCell::checkIDetailInforAction() {
    if (!cellData_) return;
    if (auto d = cellDelegate_.lock()) d->checkIDetailInforButtonAction(cellData_);
}

// ---- MWPopActivityListView ----

std::shared_ptr<MWPopActivityListView> MWPopActivityListView::initWithFrame(const ui::Rect& frame) {
    auto view = std::make_shared<MWPopActivityListView>(frame);
    view->build();
    return view;
}

MWPopActivityListView::MWPopActivityListView(const ui::Rect& frame)
    : ui::View(frame), items_(readPopActivityDataFromLocal(core::Clock::current())) {}

std::vector<std::shared_ptr<MWMatchData>> MWPopActivityListView::readPopActivityDataFromLocal(double now) {
    auto list = BGVCacheHelper::getMatchList();
    if (!list) return {};
    return MWMatchData::runningMatches(list->matchList, now);
}

void MWPopActivityListView::build() {
    auto self = std::static_pointer_cast<MWPopActivityListView>(shared_from_this());
    const double width = bounds().width();
    const double height = bounds().height();
    setBackgroundColor(ui::Color::clear());

    // Added first so that it lies under the panel. The dimming alpha sits on this sibling view and
    // not on the popup, whose alpha would fade the panel too.
    backdrop_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, width, height));
    backdrop_->setBackgroundColor(ui::Color::black());
    backdrop_->setAlpha(0.5);
    backdrop_->addTarget(self, &MWPopActivityListView::touchBgView, ui::ControlEventTouchUpInside);
    addSubview(backdrop_);

    // The table shows five rows; more contests scroll inside it.
    const double tableHeight = kMinRows * kRowHeight;
    // 44 + 5 * 51 + 2 * 10 = 319. The panel is centred, so in a 320 by 480 frame its origin is
    // (20, 80.5).
    const double panelHeight = kTitleHeight + tableHeight + 2 * kPopActivityBorder;
    // The panel itself is clear: the border pictures are bars with round ends, so a ground as large as the
    // panel would stand out past the frame's rounded corners. The white ground lies inside the bars, whose
    // see-through colour then shows the same over their whole width (half over white, half over the dimmed
    // page, they showed two tones).
    panel_ = std::make_shared<ui::View>(
        ui::Rect((width - kPanelWidth) / 2, (height - panelHeight) / 2, kPanelWidth, panelHeight));
    panel_->setBackgroundColor(ui::Color::clear());
    addSubview(panel_);
    const double inset = kPopActivityBorder;
    ground_ =
        std::make_shared<ui::View>(ui::Rect(inset, inset, kPanelWidth - 2 * inset, panelHeight - 2 * inset));
    ground_->setBackgroundColor(ui::Color::whiteColor());
    ground_->setUserInteractionEnabled(false);
    panel_->addSubview(ground_);

    // Each bar keeps its round ends at their drawn size (half the border's width) and stretches between
    // them, so the sides do not turn their ends into long ovals.
    const double cap = kPopActivityBorder / 2;
    const struct {
        const char* name;
        ui::Rect frame;
        ui::EdgeInsets caps;
    } borders[] = {
        {"poplistBorder_top.png", ui::Rect(0, 0, kPanelWidth, kPopActivityBorder), {0, cap, 0, cap}},
        {"poplistBorder_left.png", ui::Rect(0, 0, kPopActivityBorder, panelHeight), {cap, 0, cap, 0}},
        {"poplistBorder_right.png",
         ui::Rect(kPanelWidth - kPopActivityBorder, 0, kPopActivityBorder, panelHeight),
         {cap, 0, cap, 0}},
        {"poplistBorder_bottom.png",
         ui::Rect(0, panelHeight - kPopActivityBorder, kPanelWidth, kPopActivityBorder),
         {0, cap, 0, cap}},
    };
    // The bars go in after the ground and so lie above it. A picture that cannot be loaded leaves
    // an empty image view, and the layout stays the same.
    for (const auto& border : borders) {
        auto image = std::make_shared<ui::ImageView>(border.frame);
        if (auto picture = ui::Image::named(border.name)) image->setImage(picture->resizable(border.caps));
        panel_->addSubview(image);
    }

    titleLabel_ = std::make_shared<ui::Label>(
        ui::Rect(kPopActivityBorder, kPopActivityBorder, kPanelWidth - 2 * kPopActivityBorder, kTitleHeight));
    titleLabel_->setText(kTitle);
    titleLabel_->setFont(ui::Font::boldSystem(16));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setBackgroundColor(ui::Color::clear());
    panel_->addSubview(titleLabel_);

    // Starts at 10 + 44 = 54 and is 255 high, so it ends at 309, just where the bottom bar begins.
    tableView_ =
        std::make_shared<ui::TableView>(ui::Rect(kPopActivityBorder, kPopActivityBorder + kTitleHeight,
                                                 kPanelWidth - 2 * kPopActivityBorder, tableHeight));
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    panel_->addSubview(tableView_);
}

int MWPopActivityListView::numberOfRowsInSection(ui::TableView&, int) {
    // Two contests give 5 rows, three of them blank; seven contests give 7.
    return std::max(static_cast<int>(items_.size()), kMinRows);
}

std::shared_ptr<ui::TableViewCell>
MWPopActivityListView::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MWPopActivityCell>(
        tableView.dequeueReusableCell(MWPopActivityCell::kReuseIdentifier));
    // A new cell is made when the reuse queue has none to offer or the cell is of another type.
    if (!cell) cell = MWPopActivityCell::create();
    cell->setCellDelegate(std::static_pointer_cast<MWPopActivityListView>(shared_from_this()));
    updatePopActivityCell(*cell, indexPath);
    return cell;
}

void MWPopActivityListView::updatePopActivityCell(MWPopActivityCell& cell, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // Rows past the last contest get null, which also clears the contest a reused cell held
    // before.
    cell.setCellData(row < items_.size() ? items_[row] : nullptr);
    cell.update(indexPath.row);
}

void MWPopActivityListView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto row = static_cast<size_t>(indexPath.row);
    // With two contests, rows 2 to 4 are blank: choosing one returns here and the popup stays
    // open.
    if (indexPath.row < 0 || row >= items_.size()) return;
    // The delegate or the removal may drop the last outside reference to the popup; this one keeps
    // it alive until the method returns.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->popoverListViewDidSelectRowForActivityData(*this, items_[row]);
    removeSelf();
}

void MWPopActivityListView::checkIDetailInforButtonAction(const std::shared_ptr<MWMatchData>& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    removeSelf();
    if (auto d = delegate()) d->popoverListViewDidSelectInforButtonForActivityData(*this, data);
    // Written after the delegate has returned, so the setting ends up true whatever the delegate
    // did to it, and also when there is no delegate.
    MWUserDefaults::setBool(true, kNeedShowDetailKey);
}

void MWPopActivityListView::touchBgView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    removeSelf();
    if (auto d = delegate()) d->popoverListTouchBgView();
}

void MWPopActivityListView::removeSelf() {
    removeFromSuperview();
}
