#pragma once
// MWSearchController: the search screen. Under its own search bar the content area shows one of three
// layers: the hot-word cloud (always there, at the bottom), the search history (on top while the field is
// being edited) and the results list (on top after a search).
//
// History ("searchInputHistory", newest first): appending a word moves it to the front when it is there;
// otherwise the oldest entries go while the list holds maxHintTextNumberToShow() entries or more, so the
// list never outgrows the cap, also after the cap fell (a smaller screen). Clearing empties it. Every
// change is written at once.
//
// Hot words ("hotWordsList", else the built-in list, stored the first time): at most ten shown, shuffled;
// "换一批" shuffles again. The words are asked of the server when none were received in the last 600 s;
// those arriving while the screen is open are shown by the next search screen.
//
// Keywords typed by the user are cleaned before they are searched or kept: control characters are dropped,
// spaces trimmed, and the text cut to kMaxKeyWordLength characters (never inside a character); a keyword
// that is then empty is not searched.
//
// Threads: main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/home/discover/MWBSearchBar.h"
#include "app/home/discover/MWTagCloudView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "platform/ui/TableView.h"

class MWHotWordsAction;
class MWSearchResultContrller;

class MWSearchController : public MWBaseViewController,
                           public MWBSearchBarDelegate,
                           public MWTagCloudDataSource,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
public:
    static constexpr const char* kHistoryKey = "searchInputHistory";
    static constexpr const char* kHotWordsKey = "hotWordsList";
    static constexpr double kHistoryRowHeight = 58;
    static constexpr double kBarHeight = 58;
    static constexpr double kHotWordsInterval = 600;
    static constexpr size_t kMaxKeyWordLength = 50;
    // The built-in hot words, separated by "|".
    static const char* const kBuiltInHotWords;

    MWSearchController();
    ~MWSearchController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Popped or closed: the results' request and the hot-word request are cancelled; another screen
    // pushed over this one leaves both running.
    void viewWillDisappear(bool animated) override;

    // ---- History ----
    void appendHintTextsWithWord(const std::string& word);
    void clearHintTexts();
    const std::vector<std::string>& hintTexts();
    int maxHintTextNumberToShow() const { return maxHintTextNumberToShow_; }
    void setMaxHintTextNumberToShow(int v) { maxHintTextNumberToShow_ = v; }

    // ---- Hot words ----
    std::vector<std::string>& hotWords();
    void reArrangeHotWrodsInRandomOrder();
    void generateTagCloud();
    void switchTags();

    // ---- Searching ----
    void doSearchWithKeyWord(const std::string& keyWord);
    // The text as it is searched (see the class comment).
    static std::string searchableKeyWord(const std::string& text);

    void searchBarDidBeginEditing(MWBSearchBar&) override;
    void searchBarSearchButtonClicked(MWBSearchBar&) override;
    void searchBarCancelButtonClicked(MWBSearchBar&) override;

    size_t numberOfTags() override;
    std::string tagAtIndex(size_t index) override;
    void didSelectTagAtIndex(size_t index) override;

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return kHistoryRowHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;

    const std::shared_ptr<MWBSearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::TableView>& historyTable() const { return historyTable_; }
    const std::shared_ptr<MWTagCloudView>& tagCloud() const { return tagCloud_; }
    const std::shared_ptr<MWSearchResultContrller>& resultController() const { return resultController_; }
    const std::shared_ptr<MWHotWordsAction>& hotWordsAction() const { return hotWordsAction_; }

private:
    // Whether the screen disappears for good (popped or closed), not under a screen pushed over it.
    bool isLeaving() const;
    void showHistory();
    void removeHistory();
    void removeResults();
    // The hot words and "换一批" hide while the results or the history lie over them, and show again when
    // both are taken out.
    void updateCloudCover();
    void searchWord(const std::string& word);

    std::shared_ptr<MWBSearchBar> searchBar_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::TableView> historyTable_;
    std::shared_ptr<MWTagCloudView> tagCloud_;
    std::shared_ptr<ui::Button> switchButton_;
    std::optional<std::vector<std::string>> hintTexts_;
    std::shared_ptr<MWSearchResultContrller> resultController_;
    int maxHintTextNumberToShow_ = 7;
    std::optional<std::vector<std::string>> hotWords_;
    std::shared_ptr<MWHotWordsAction> hotWordsAction_;
};
