/*
 * Runs the search screen by stacking the history table or the results list over a cloud of hot
 * words in one content view. A keyword arrives from the search bar, a tapped tag or a history row,
 * and each path ends in doSearchWithKeyWord(), which takes the history out and puts the results
 * in. Typed words and tags are cleaned and recorded first, while a history row is searched as
 * stored. History and hot words are read from the user defaults once per screen and then served
 * from memory. Whether the cloud shows is worked out from which layers are attached, so each
 * change of layer ends with updateCloudCover().
 */
#include "app/home/discover/MWSearchController.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/discover/MWGetSearchAction.h"
#include "app/home/discover/MWSearchResultContrller.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace {

// The two row kinds have separate reuse ids because they are styled differently: a recycled clear
// row would keep its centred grey text when used for a history word.
const char* const kHistoryCellID = "historyInputCell";
const char* const kClearCellID = "clearHistoryCell";
const char* const kClearText = "清除搜索记录";

// Accepts whatever is stored: a missing or non-array value gives an empty list, and entries that
// are not strings are skipped.
std::vector<std::string> stringsOf(const core::Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& v : value) {
        if (v.is_string()) out.push_back(v.get<std::string>());
    }
    return out;
}

// Keeps empty parts, so "a||b" gives "a", "" and "b", and a text without the separator comes back
// as a single part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

} // namespace

const char* const MWSearchController::kBuiltInHotWords =
    "儿歌|三字经|弟子规|365童话故事|伊索寓言|睡前故事|唐诗|胎教|成语故事|格林童话|宝宝的脸|小脏手|"
    "小老鼠上灯台|"
    "拔萝卜|爱我你就抱抱我|咏鹅|白雪公主|宝宝洗澡|数鸭子|小燕子";

MWSearchController::MWSearchController() = default;

MWSearchController::~MWSearchController() {
    // Covers a screen destroyed while its request is still held; viewWillDisappear() clears the
    // pointer when it has already cancelled.
    if (hotWordsAction_) hotWordsAction_->cancel();
}

// The screen must be owned by a shared_ptr before its view loads, since shared_from_this() is used
// here and in generateTagCloud().
void MWSearchController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<MWSearchController>(shared_from_this());
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    searchBar_ = MWBSearchBar::create(ui::Rect(0, 0, 320, kBarHeight));
    searchBar_->setPlaceholder("输入想听的故事吧");
    searchBar_->setDelegate(std::weak_ptr<MWBSearchBarDelegate>(self));
    view()->addSubview(searchBar_);

    const double contentHeight = ui::Screen::main().bounds().height() - 44 - kBarHeight - 20 - 51;
    contentView_ = std::make_shared<ui::View>(ui::Rect(0, kBarHeight, 320, contentHeight));
    view()->addSubview(contentView_);
    // Runs before the request below so that this screen's words are already read into memory;
    // words the server sends later change the stored list but not this cloud.
    generateTagCloud();

    const auto last = MWDataManager::shareInstance()->lastRequestHotWordsDate();
    // With no earlier date the words are always asked for; otherwise more than 600 s must have
    // passed.
    if (!last || core::Clock::current() - *last > kHotWordsInterval) {
        // No delegate: the words it stores are shown by the next search screen.
        hotWordsAction_ = std::make_shared<MWHotWordsAction>();
        hotWordsAction_->start();
    }
    // One row is held back for the clear row. On a 568-point screen the content is 568 - 44 - 58 -
    // 20 - 51 = 395 high, which fits 6 whole rows of 58, so the cap is 5 words.
    maxHintTextNumberToShow_ = static_cast<int>(std::floor(contentHeight / kHistoryRowHeight)) - 1;
}

void MWSearchController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNewNavBarTitle("搜索");
}

void MWSearchController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // A screen pushed over this one (a story's album, the list chooser) leaves the search running: the
    // hot words still land for the next search screen and the user comes back to the same results.
    if (!isLeaving()) return;
    if (resultController_) resultController_->cancel();
    if (hotWordsAction_) {
        hotWordsAction_->cancel();
        hotWordsAction_.reset();
    }
}

bool MWSearchController::isLeaving() const {
    // A pop takes the screen off its navigation stack before telling it that it disappears.
    const auto nav = navigationController();
    // Without a navigation controller there is no stack to return to, so this counts as leaving.
    if (!nav) return true;
    const auto& stack = nav->viewControllers();
    return std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; }) ==
           stack.end();
}

// ---- History ----

const std::vector<std::string>& MWSearchController::hintTexts() {
    // Loaded on first use and kept, so a later change to the stored value from elsewhere is not
    // seen by this screen.
    if (!hintTexts_) hintTexts_ = stringsOf(MWUserDefaults::valueForKey(kHistoryKey));
    return *hintTexts_;
}

// The word must not be a reference into hintTexts(), because the erase and the trimming below
// change that list before the word is inserted.
void MWSearchController::appendHintTextsWithWord(const std::string& word) {
    // Called for its side effect: it fills hintTexts_, which the next line dereferences.
    hintTexts();
    auto& list = *hintTexts_;
    // Removing the known word first frees its place. With a cap of 3, "b, a, c" plus "a" shrinks
    // to "b, c", nothing more is dropped, and the result is "a, b, c".
    if (auto found = std::find(list.begin(), list.end(), word); found != list.end()) list.erase(found);
    // Trim while at or over the cap: the cap may have fallen below the stored count.
    const size_t cap = static_cast<size_t>(std::max(maxHintTextNumberToShow_, 1));
    // Stops at one below the cap to leave room for the new word: seven entries with a cap of 4 are
    // cut to three, and the insert makes four.
    while (!list.empty() && list.size() >= cap)
        list.pop_back();
    list.insert(list.begin(), word);
    MWUserDefaults::setValue(core::Json(list), kHistoryKey);
}

void MWSearchController::clearHintTexts() {
    // Set to an empty list rather than reset, so that hintTexts() does not read the store again.
    hintTexts_ = std::vector<std::string>{};
    MWUserDefaults::setValue(core::Json::array(), kHistoryKey);
}

// ---- Hot words ----

std::vector<std::string>& MWSearchController::hotWords() {
    if (!hotWords_) {
        auto stored = stringsOf(MWUserDefaults::valueForKey(kHotWordsKey));
        // An empty or unusable stored list counts as none, so the built-in words are used and
        // written back.
        if (stored.empty()) {
            stored = split(kBuiltInHotWords, '|');
            MWUserDefaults::setValue(core::Json(stored), kHotWordsKey);
        }
        hotWords_ = std::move(stored);
    }
    return *hotWords_;
}

// A Fisher-Yates shuffle: place i takes a random word from those not yet placed, so every order is
// equally likely given an even random source. With 20 words the first draw is 0 to 19 and the last
// can only be 0. It reorders the list in memory, not the stored one.
void MWSearchController::reArrangeHotWrodsInRandomOrder() {
    auto& words = hotWords();
    const size_t n = words.size();
    auto random = core::Random::shared();
    for (size_t i = 0; i < n; ++i) {
        const size_t r = static_cast<size_t>(random->below(static_cast<uint32_t>(n - i)));
        std::swap(words[i], words[i + r]);
    }
}

void MWSearchController::generateTagCloud() {
    reArrangeHotWrodsInRandomOrder();
    const double height = contentView_->bounds().height();
    // The cloud ends at height - 70 and the button starts at height - 67, so they never overlap.
    // With a height of 395 the cloud covers 10 to 325 and the button 328 to 368.
    tagCloud_ = std::make_shared<MWTagCloudView>(ui::Rect(0, 10, 320, height - 80));
    tagCloud_->setBackgroundColor(ui::Color::clear());
    // The source has to be set before reloadData(), which needs it for the tag count and words.
    tagCloud_->setDataSource(std::static_pointer_cast<MWSearchController>(shared_from_this()));
    contentView_->addSubview(tagCloud_);
    tagCloud_->reloadData();

    switchButton_ =
        ui::Button::create(ui::ButtonType::Custom, ui::Rect((320 - 165) / 2.0, height - 27 - 40, 165, 40));
    switchButton_->setTitle("换一批");
    switchButton_->setTitleColor(ui::Color::rgb(42, 134, 196));
    switchButton_->titleLabel()->setFont(ui::Font::system(20));
    // The screen owns the button and the button keeps the handler, so a strong pointer in it would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<MWSearchController> weak = std::static_pointer_cast<MWSearchController>(shared_from_this());
    switchButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->switchTags();
    });
    contentView_->addSubview(switchButton_);
}

void MWSearchController::switchTags() {
    MWStatHelper::reportEvent("MWStat_4_3_ChangeSearchHotWordsButtonClicked");
    reArrangeHotWrodsInRandomOrder();
    // Must follow each shuffle: a tag is looked up by its index in hotWords(), so an old cloud
    // would search a different word from the one tapped.
    tagCloud_->reloadData();
}

size_t MWSearchController::numberOfTags() {
    return std::min(hotWords().size(), MWTagCloudView::kMaxTags);
}

std::string MWSearchController::tagAtIndex(size_t index) {
    auto& words = hotWords();
    // An index past the end gives an empty word, which didSelectTagAtIndex() then ignores.
    return index < words.size() ? words[index] : std::string();
}

void MWSearchController::didSelectTagAtIndex(size_t index) {
    // Hot words can come from the store, so they go through the same cleaning as typed text before
    // they are kept or searched.
    const std::string word = searchableKeyWord(tagAtIndex(index));
    if (word.empty()) return;
    MWStatHelper::reportEvent("MWStat_4_4_SearchOneHotWordClicked");
    appendHintTextsWithWord(word);
    doSearchWithKeyWord(word);
    searchBar_->showCancelBtn(true, true);
    searchBar_->setText(word);
}

// ---- Searching ----

std::string MWSearchController::searchableKeyWord(const std::string& text) {
    std::string clean;
    size_t characters = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The UTF-8 lead byte gives the length of the character; a stray continuation byte counts
        // as one, so the loop always moves on.
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + length > text.size()) break; // a cut character at the end
        const bool c0 = lead < 0x20 || lead == 0x7F;
        // The C1 controls U+0080 to U+009F are encoded as C2 followed by 80 to 9F. Reading the
        // second byte stays in range because the length check above has already passed for a
        // two-byte lead.
        const bool c1 = lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (!c0 && !c1) {
            // Dropped controls do not count towards the limit, but spaces do, as trimming comes
            // after the cut. "story" followed by 10000 spaces and an "x" is cut to "story" and 45
            // spaces, then trimmed to "story".
            if (characters == kMaxKeyWordLength) break;
            clean.append(text, i, length);
            ++characters;
        }
        i += length;
    }
    const auto first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

void MWSearchController::searchWord(const std::string& word) {
    appendHintTextsWithWord(word);
    doSearchWithKeyWord(word);
}

// Leaves the history list alone; callers that want the word recorded append it first. One results
// controller is created at the first search and reused for later ones.
void MWSearchController::doSearchWithKeyWord(const std::string& keyWord) {
    removeHistory();
    auto self = std::static_pointer_cast<MWSearchController>(shared_from_this());
    bool fresh = false;
    if (!resultController_) {
        resultController_ = MWSearchResultContrller::initWithKeyWord(keyWord);
        resultController_->view()->setBackgroundColor(ui::Color::clear());
        fresh = true;
    } else {
        resultController_->setKeyWord(keyWord);
    }
    // Read before addSubview(), after which the view would always have a parent and the appearance
    // calls would be skipped.
    const bool shown = resultController_->view()->superview() != nullptr;
    contentView_->addSubview(resultController_->view());
    if (!resultController_->parentViewController()) addChildViewController(resultController_);
    if (!shown) {
        // The list asks for its rows when it appears with none.
        resultController_->beginAppearanceTransition(true, false);
        resultController_->endAppearanceTransition();
    }
    updateCloudCover();
    // A new controller already loads when it appears, so a retry would ask twice. A reused one may
    // still hold rows for the old keyword and has to be told to load again.
    if (!fresh) resultController_->retryAction();
    MWStatHelper::reportEvent("MWStat_4_3_SearchResultListClicked");
}

void MWSearchController::removeResults() {
    // Returning when the list is not attached keeps each disappearance paired with an earlier
    // appearance. The controller itself is kept for the next search.
    if (!resultController_ || !resultController_->view()->superview()) return;
    // Taking the list out stops its request: every new search asks afresh.
    resultController_->beginAppearanceTransition(false, false);
    resultController_->view()->removeFromSuperview();
    resultController_->endAppearanceTransition();
    resultController_->removeFromParentViewController();
    updateCloudCover();
}

void MWSearchController::showHistory() {
    if (!historyTable_) {
        historyTable_ = std::make_shared<ui::TableView>(contentView_->bounds());
        historyTable_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
        historyTable_->setBackgroundColor(ui::Color::rgb(247, 247, 245));
        auto self = std::static_pointer_cast<MWSearchController>(shared_from_this());
        historyTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        historyTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    }
    contentView_->addSubview(historyTable_);
    // The table is reused between edits, so it is reloaded each time to pick up words added since
    // it was last shown.
    historyTable_->reloadData();
    updateCloudCover();
}

void MWSearchController::removeHistory() {
    if (historyTable_) historyTable_->removeFromSuperview();
    updateCloudCover();
}

// Reads the views' actual parents instead of a flag, so it must run after a layer is added or
// removed, not before.
void MWSearchController::updateCloudCover() {
    const bool covered = (historyTable_ && historyTable_->superview()) ||
                         (resultController_ && resultController_->view()->superview());
    if (tagCloud_) tagCloud_->setHidden(covered);
    if (switchButton_) switchButton_->setHidden(covered);
}

void MWSearchController::searchBarDidBeginEditing(MWBSearchBar&) {
    // Taking the results out first also stops their request, so no answer arrives for a list
    // hidden by the history.
    removeResults();
    showHistory();
}

void MWSearchController::searchBarSearchButtonClicked(MWBSearchBar& bar) {
    bar.resignResponserAndEnableCancelBtn();
    const std::string word = searchableKeyWord(bar.text());
    if (word.empty()) return;
    // Puts the cleaned word back into the bar, so the field shows exactly what is searched and
    // recorded.
    bar.setText(word);
    searchWord(word);
}

void MWSearchController::searchBarCancelButtonClicked(MWBSearchBar& bar) {
    bar.setText("");
    bar.resignResponserAndEnableCancelBtn();
    removeHistory();
    removeResults();
}

int MWSearchController::numberOfRowsInSection(ui::TableView&, int) {
    const auto& list = hintTexts();
    // One row is added for clearing, so two words give three rows; an empty history has none, not
    // even the clear row.
    return list.empty() ? 0 : static_cast<int>(list.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> MWSearchController::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& indexPath) {
    const auto& list = hintTexts();
    // The clear row comes right after the last word, so its index equals the list size.
    const bool clearRow = static_cast<size_t>(indexPath.row) >= list.size();
    const std::string id = clearRow ? kClearCellID : kHistoryCellID;
    auto cell = table.dequeueReusableCell(id);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    if (clearRow) {
        cell->textLabel()->setText(kClearText);
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
        cell->textLabel()->setTextColor(ui::Color::gray());
        cell->textLabel()->setFont(ui::Font::system(18));
    } else {
        cell->textLabel()->setText(list[static_cast<size_t>(indexPath.row)]);
        cell->textLabel()->setFont(ui::Font::system(19));
        cell->imageView()->setImage(ui::Image::named("search_history_icon.png"));
    }
    return cell;
}

void MWSearchController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    // A copy, so the words stay valid whatever the calls below do to the stored history.
    const auto list = hintTexts();
    if (static_cast<size_t>(indexPath.row) >= list.size()) {
        clearHintTexts();
        // The row count drops to 0 once the history is cleared, so the table has to be reloaded to
        // match.
        table.reloadData();
        return;
    }
    const std::string word = list[static_cast<size_t>(indexPath.row)];
    searchBar_->resignResponserAndEnableCancelBtn();
    searchBar_->setText(word);
    doSearchWithKeyWord(word); // the history keeps its order
}

void MWSearchController::scrollViewWillBeginDragging(ui::ScrollView&) {
    // Dragging only takes the focus from the field; the history stays attached, so its rows can
    // still be picked.
    searchBar_->resignResponserAndEnableCancelBtn();
}
