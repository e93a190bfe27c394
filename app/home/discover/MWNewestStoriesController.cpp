/*
 * Shows the newest albums as a tall header for the very first book and day sections for the rest,
 * and opens an album on a tap. tableViewArrayWithObj() stores the answer in list_, and the section
 * and row methods derive their content from it, so it has to run before the table asks for them.
 * Since the first book is in the header, a first day with that book alone gets no section;
 * numberOfSectionsInTableView(), booksInSection() and dayTextOfSection() each apply this shift and
 * must be changed together. baseAction() uses list_ as well, to tell a first load from a next
 * page.
 */
#include "app/home/discover/MWNewestStoriesController.h"

#include <algorithm>
#include <cmath>

#include "app/catalogue/MWAlbumActions.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWImageEffects.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/discover/MWDiscoverStoryMenu.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

namespace {
const ui::Color kNewestBarColor = ui::Color::rgb(85, 176, 248);
const ui::Color kDayBarColor = ui::Color::rgb(233, 231, 226);

std::shared_ptr<ui::View> dayBar(const std::string& text, double height) {
    auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, 320, height));
    bar->setBackgroundColor(kDayBarColor);
    auto label = std::make_shared<ui::Label>(ui::Rect(10, 0, 300, height));
    label->setFont(ui::Font::system(14));
    label->setText(text);
    bar->addSubview(label);
    return bar;
}

std::string updates(const MWBook& book) {
    return "更新" + std::to_string(book.storyCount()) + "个";
}

// Leaves out empty groups, which lets the callers use front() and erase(begin()) without a check.
// A null list gives no groups. The pointers refer to the cached groups themselves, so they must
// not be edited through them.
std::vector<std::shared_ptr<MWNewestStoriesAction::DayGroup>>
groupsOf(const std::shared_ptr<MWListInfo>& list) {
    std::vector<std::shared_ptr<MWNewestStoriesAction::DayGroup>> groups;
    if (!list) return groups;
    for (const auto& entry : list->result()) {
        if (auto g = entry.as<MWNewestStoriesAction::DayGroup>(); g && !g->empty()) groups.push_back(g);
    }
    return groups;
}
} // namespace

// ---- MWNewestStory ----

MWNewestStory::MWNewestStory() : ui::View(ui::Rect(0, 0, 320, 107)) {
    setBackgroundColor(ui::Color::whiteColor());
}

void MWNewestStory::drawView(const MWListInfo& list) {
    // Iterates over a copy because removing a view changes the list of subviews.
    for (const auto& v : std::vector<ui::ViewPtr>(subviews()))
        v->removeFromSuperview();
    // Cleared before the early returns, so that after an empty list book() is null and
    // headerViewWithObj() shows no header.
    book_.reset();
    if (list.result().empty()) return;
    auto first = list.result().front().as<MWNewestStoriesAction::DayGroup>();
    if (!first || first->empty()) return;
    book_ = first->front();
    addSubview(dayBar("最新上架", 20));
    const bool video = book_->isVideo();
    auto frame = std::make_shared<ui::ImageView>(ui::Rect(10, 30, 61, 61));
    frame->setImage(ui::Image::named(video ? "cell_video_album.png" : "cell_disk_bg.png"));
    addSubview(frame);
    picture_ = ui::make<MWNetImageView>(video ? ui::Rect(15, 35, 51, 51) : ui::Rect(15, 35, 50, 50));
    picture_->setDefaultImage(ui::Image::named("cell_onevideo_default.png"));
    picture_->setUrlPath(book_->iconURL());
    addSubview(picture_);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(82, 26, 180, 24));
    titleLabel_->setFont(ui::Font::system(18));
    titleLabel_->setTextColor(ui::Color::black());
    titleLabel_->setText(book_->title());
    addSubview(titleLabel_);
    auto mark = std::make_shared<ui::ImageView>(ui::Rect(266, 28, 30, 16));
    mark->setImage(ui::Image::named("latestNew_icon.png"));
    addSubview(mark);
    // The intro takes as many lines as it needs: two fit the header's 107 points; a longer one makes the
    // header taller and moves the count below it.
    introLabel_ = std::make_shared<ui::Label>(ui::Rect(82, 52, 200, 32));
    introLabel_->setFont(ui::Font::system(12));
    introLabel_->setTextColor(ui::Color::rgb(103, 103, 103));
    introLabel_->setNumberOfLines(0);
    introLabel_->setText(book_->strInfo());
    // Rounded up to whole points with a floor of 32. An intro measured at 58.3 gives 59: the view
    // becomes 107 + 59 - 32 = 134 high and the count label starts at 54 + 59 = 113, ending at 129.
    // At the floor the view stays at 107.
    const double introHeight =
        std::max(32.0, std::ceil(introLabel_->sizeThatFits(ui::Size{200, 100000}).height));
    introLabel_->setFrame(ui::Rect(82, 52, 200, introHeight));
    addSubview(introLabel_);
    setFrame(ui::Rect(View::frame().origin, ui::Size{320, 107 + introHeight - 32}));
    countLabel_ = std::make_shared<ui::Label>(ui::Rect(82, 54 + introHeight, 200, 16));
    countLabel_->setFont(ui::Font::system(12));
    countLabel_->setText(updates(*book_));
    addSubview(countLabel_);
    auto arrow = std::make_shared<ui::ImageView>(ui::Rect(296, 56, 9, 14));
    arrow->setImage(ui::Image::named("cell_rightward.png"));
    addSubview(arrow);
    // Made after setFrame() so that bounds() includes the extra height of a long intro, and added
    // last so that it lies over the other subviews and gets their taps.
    pressArea_ = ui::Button::create(ui::ButtonType::Custom, bounds());
    // The view owns the button and the button owns the handler, so a strong reference here would
    // form a cycle. shared_from_this() also means that drawView() needs a header already owned by
    // a shared_ptr.
    std::weak_ptr<MWNewestStory> weak = std::static_pointer_cast<MWNewestStory>(shared_from_this());
    pressArea_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->headerPress();
    });
    addSubview(pressArea_);
}

void MWNewestStory::headerPress() {
    if (auto d = headerDelegate_.lock()) d->pressButton();
}

// ---- MWNewestStoryCell ----

MWNewestStoryCell::MWNewestStoryCell(const std::string& reuseIdentifier)
    : MWBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    frame_ = std::make_shared<ui::ImageView>(ui::Rect(10, 7, 56, 56));
    contentView()->addSubview(frame_);
    picture_ = ui::make<MWNetImageView>(ui::Rect(14, 11, 47, 47));
    picture_->setDefaultImage(ui::Image::named("cell_onestory_default.png"));
    contentView()->addSubview(picture_);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(78, 12, 210, 24));
    titleLabel_->setFont(ui::Font::system(17));
    contentView()->addSubview(titleLabel_);
    countLabel_ = std::make_shared<ui::Label>(ui::Rect(78, 40, 210, 18));
    countLabel_->setFont(ui::Font::system(12));
    countLabel_->setTextColor(ui::Color::rgb(103, 103, 103));
    contentView()->addSubview(countLabel_);
    auto arrow = std::make_shared<ui::ImageView>(ui::Rect(296, 28, 9, 14));
    arrow->setImage(ui::Image::named("cell_rightward.png"));
    contentView()->addSubview(arrow);
    auto separator = std::make_shared<ui::View>(ui::Rect(0, 69, 320, 1));
    separator->setBackgroundColor(ui::Color::rgb(221, 221, 221));
    contentView()->addSubview(separator);
    auto selected = std::make_shared<ui::View>();
    selected->setBackgroundColor(ui::Color(0, 0, 0, 0.2));
    setSelectedBackgroundView(selected);
}

// Sets all that depends on the book again, because a reused cell still carries the texts, frame
// and picture of the row it showed before. Call it after setBook(); without a book it changes
// nothing.
void MWNewestStoryCell::update() {
    if (!book_) return;
    titleLabel_->setText(book_->title());
    countLabel_->setText(updates(*book_));
    const bool video = book_->isVideo();
    frame_->setImage(ui::Image::named(video ? "cell_video_album.png" : "cell_disk_bg.png"));
    // The size is set in both cases: a cell that last showed a video album would otherwise keep
    // the 51 point picture for a plain one.
    picture_->setFrame(video ? ui::Rect(12, 9, 51, 51) : ui::Rect(14, 11, 47, 47));
    picture_->setUrlPath(book_->iconURL().empty() ? std::string("bundle://storyDefaultIcon.png")
                                                  : book_->iconURL());
}

// ---- MWNewestStoriesController ----

MWNewestStoriesController::MWNewestStoriesController(int64_t listID, std::string title,
                                                     std::optional<ui::Color> color)
    : listID_(listID), theTitle_(std::move(title)), bgColor_(color) {
    setHidesBottomBarWhenPushed(true);
}

// Without a colour, viewWillAppear() falls back to kNewestBarColor.
std::shared_ptr<MWNewestStoriesController> MWNewestStoriesController::initWithHomeData(int64_t listID,
                                                                                       std::string title) {
    return std::make_shared<MWNewestStoriesController>(listID, std::move(title), std::nullopt);
}

std::shared_ptr<MWNewestStoriesController>
MWNewestStoriesController::initWithHomeDataColor(int64_t listID, std::string title,
                                                 std::optional<ui::Color> color) {
    return std::make_shared<MWNewestStoriesController>(listID, std::move(title), color);
}

// Stored as well as shown, since viewWillAppear() sets the bar title from theTitle_ again on each
// appearance.
void MWNewestStoriesController::setTheTitle(std::string title) {
    theTitle_ = std::move(title);
    setNewNavBarTitle(theTitle_);
}

void MWNewestStoriesController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    // header_ is null until this point; headerViewWithObj() and pressButton() both check for that.
    header_ = std::make_shared<MWNewestStory>();
    header_->setHeaderDelegate(std::static_pointer_cast<MWNewestStoriesController>(shared_from_this()));
}

void MWNewestStoriesController::viewWillAppear(bool animated) {
    MWBaseActionViewController::viewWillAppear(animated);
    setNewNavBarTitle(theTitle_);
    setNavBarBackgroundWithImage(
        MWImageEffects::imageWithColor(bgColor_.value_or(kNewestBarColor), ui::Size{320, 44}));
}

std::shared_ptr<MWBaseAction> MWNewestStoriesController::baseAction() {
    if (!currentAction()) {
        // Counts day groups, not books. Zero lets the action answer from the cache and pairs with
        // a last id of 0; with three groups shown and 5120 as the last entry received, the action
        // asks for what follows 5120.
        const auto shown = static_cast<int64_t>(groupsOf(list_).size());
        const int64_t lastID = shown == 0 ? 0 : MWNewestStoriesAction::lastReceivedID(listID_);
        auto action = std::make_shared<MWNewestStoriesAction>(listID_, shown, lastID);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWNewestStoriesController>(shared_from_this())));
        setBaseAction(action);
    }
    // An action still held is returned as it is, with the count and paging id it was created with.
    return currentAction();
}

MWBaseTableViewController::SharedItems
MWNewestStoriesController::tableViewArrayWithObj(const MWActionData& data) {
    // Data of another type leaves list_ null, and the table then has no sections.
    list_ = data.as<MWListInfo>();
    Items books;
    if (list_) {
        // Flattened to single books, including the one in the header, so that the number of items
        // is in the same unit as the album total from tableViewCountWithObj().
        for (const auto& book : MWNewestStoriesAction::booksOf(*list_))
            books.push_back(MWCacheValue(book));
    }
    return books;
}

uint32_t MWNewestStoriesController::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    // Checked before the cast: a total of -1 would turn into 4294967295 as an unsigned number.
    return info && info->countInNet() > 0 ? static_cast<uint32_t>(info->countInNet()) : 0;
}

ui::ViewPtr MWNewestStoriesController::headerViewWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    if (!info || !header_) return nullptr;
    header_->drawView(*info);
    return header_->book() ? header_ : nullptr;
}

// Maps a table section to its day group, less the header's book. Group sizes 1, 4, 2 give section
// 0 the four books and section 1 the two; sizes 3, 4 give section 0 two books and section 1 four.
// A section out of range gives an empty list.
std::vector<std::shared_ptr<MWBook>> MWNewestStoriesController::booksInSection(int section) const {
    const auto groups = groupsOf(list_);
    if (groups.empty() || section < 0) return {};
    if (groups[0]->size() == 1) {
        const size_t g = static_cast<size_t>(section) + 1;
        return g < groups.size() ? *groups[g] : std::vector<std::shared_ptr<MWBook>>{};
    }
    if (static_cast<size_t>(section) >= groups.size()) return {};
    // A copy, so that taking out the header's book below does not remove it from the cached group.
    auto books = *groups[static_cast<size_t>(section)];
    if (section == 0) books.erase(books.begin());
    return books;
}

std::string MWNewestStoriesController::dayTextOfSection(int section) const {
    const auto groups = groupsOf(list_);
    if (groups.empty()) return {};
    const size_t g = static_cast<size_t>(section) + (groups[0]->size() == 1 ? 1 : 0);
    if (g >= groups.size()) return {};
    // The first book can stand for the whole group, as its books share one day. This holds for
    // section 0 too, even though that book itself is shown in the header.
    return MWDateCategories::yearFormatDateTime(static_cast<core::TimePoint>(groups[g]->front()->stamp()));
}

int MWNewestStoriesController::numberOfSectionsInTableView(ui::TableView&) {
    const auto groups = groupsOf(list_);
    if (groups.empty()) return 0;
    // Group sizes 1, 4, 2 make two sections. A single group of one book makes none, which leaves
    // the header alone on the screen.
    return static_cast<int>(groups.size()) - (groups[0]->size() == 1 ? 1 : 0);
}

int MWNewestStoriesController::numberOfRowsInSection(ui::TableView&, int section) {
    return static_cast<int>(booksInSection(section).size());
}

std::shared_ptr<ui::TableViewCell>
MWNewestStoriesController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MWNewestStoryCell>(
        table.dequeueReusableCell(MWNewestStoryCell::kIdentifier));
    if (!cell) cell = std::make_shared<MWNewestStoryCell>(MWNewestStoryCell::kIdentifier);
    const auto books = booksInSection(indexPath.section);
    if (static_cast<size_t>(indexPath.row) < books.size()) {
        cell->setBook(books[static_cast<size_t>(indexPath.row)]);
        cell->update();
    }
    return cell;
}

ui::ViewPtr MWNewestStoriesController::viewForHeaderInSection(ui::TableView&, int section) {
    return dayBar(dayTextOfSection(section), kSectionHeaderHeight);
}

void MWNewestStoriesController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    MWBaseActionViewController::scrollViewDidScroll(scrollView);
    const double y = scrollView.contentOffset().y;
    // While the list is pulled down past its top, the inset is left as it is.
    if (y < 0) return;
    ui::EdgeInsets inset = scrollView.contentInset();
    // The negative inset raises the line where section headers stick by the distance scrolled, so
    // a day bar moves off with its rows instead of staying at the top. The shift stops growing at
    // kStickyHeaderInset. The other three edges keep their values, as only top is changed in the
    // copy.
    inset.top = -std::min(y, kStickyHeaderInset);
    scrollView.setContentInset(inset);
}

void MWNewestStoriesController::didSelectRowAtIndexPath(ui::TableView& table,
                                                        const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto books = booksInSection(indexPath.section);
    if (static_cast<size_t>(indexPath.row) < books.size())
        openBook(books[static_cast<size_t>(indexPath.row)], true);
}

void MWNewestStoriesController::pressButton() {
    if (header_ && header_->book()) openBook(header_->book(), false);
}

// Common end of row and header taps. A video album with "videoEnable" off gives only a toast: no
// screen is pushed and no event reported. The fromRow flag limits the statistics to row taps, so a
// tap on the header opens the album without them.
void MWNewestStoriesController::openBook(const std::shared_ptr<MWBook>& book, bool fromRow) {
    if (!book) return;
    if (!MWUserDefaults::boolForKey("videoEnable") && book->isVideo()) {
        discover_menu::showToast(kVideoOffToast);
        return;
    }
    if (auto navigation = navigationController())
        navigation->pushViewController(MWOneNewwstStorysController::initWithBook(book), true);
    if (!fromRow) return;
    MWStatHelper::reportEvent("MWStat_4_3_album", "故事专辑ID:<" + book->bookID() + ">");
    // The plain id event is left out for an empty id, while the event above is sent for each row
    // opened.
    if (!book->bookID().empty()) MWStatHelper::reportEvent("MWStat_4_3_album_Vezavi", book->bookID());
}

// Loads a single album with the all-ages id. The last story id is read when the action is created,
// so a further page needs a new action; while one is held, it is returned unchanged.
std::shared_ptr<MWBaseAction> MWOneNewwstStorysController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWGetAlbumInfoAndStorysAction>(
            albumNumber(), MWDataManager::shareInstance()->allAgeID(), lastStoryID(), isVideo(), picURL(),
            picVer(), bookTitle());
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWOneBookStorysController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}
