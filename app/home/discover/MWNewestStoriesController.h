#pragma once
// The newest list of a home entry: the albums that received new stories, grouped by day.
//
// - MWNewestStoriesController: the table header (MWNewestStory) shows the first book of the first day
//   group, the latest album; the sections show the rest (a first group of one book: sections from the
//   second group; otherwise every group, section 0 without its first book), each under a 20-point day
//   header; rows (MWNewestStoryCell) are 70 high. The load-more footer asks for the page after the last
//   album entry received (MWNewestStoriesAction::lastReceivedID).
// - Choosing an album (a row, or the header): a video album while video is switched off shows the toast
//   "需要开启视频播放功能哦~" and opens nothing; otherwise MWOneNewwstStorysController opens with the book.
// - MWOneNewwstStorysController: the album story list asking header and stories together for the all-ages
//   plan.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/home/discover/MWNewestStoriesAction.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/kit/base/MWBaseCell.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"

class MWNewestStoryDelegate {
public:
    virtual ~MWNewestStoryDelegate() = default;
    virtual void pressButton() = 0;
};

// The newest list's table header, 320 by 107.
class MWNewestStory : public ui::View {
public:
    MWNewestStory();
    // Shows the first book of the first group; nothing without one.
    void drawView(const MWListInfo& list);
    void setHeaderDelegate(std::weak_ptr<MWNewestStoryDelegate> d) { headerDelegate_ = std::move(d); }
    void headerPress();
    const std::shared_ptr<MWBook>& book() const { return book_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& introLabel() const { return introLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::Button>& pressArea() const { return pressArea_; }

private:
    std::weak_ptr<MWNewestStoryDelegate> headerDelegate_;
    std::shared_ptr<MWBook> book_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> introLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<MWNetImageView> picture_;
    std::shared_ptr<ui::Button> pressArea_;
};

class MWNewestStoryCell : public MWBaseCell {
public:
    static constexpr const char* kIdentifier = "MWNewestStoryCell";
    explicit MWNewestStoryCell(const std::string& reuseIdentifier);
    void setBook(std::shared_ptr<MWBook> book) { book_ = std::move(book); }
    const std::shared_ptr<MWBook>& book() const { return book_; }
    void update();
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }

private:
    std::shared_ptr<MWBook> book_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::ImageView> frame_;
    std::shared_ptr<MWNetImageView> picture_;
};

class MWNewestStoriesController : public MWBaseActionViewController, public MWNewestStoryDelegate {
public:
    static constexpr double kRowHeight = 70;
    static constexpr double kSectionHeaderHeight = 20;
    // How far the top content inset follows the offset (see scrollViewDidScroll).
    static constexpr double kStickyHeaderInset = 30;
    static constexpr const char* kVideoOffToast = "需要开启视频播放功能哦~";

    MWNewestStoriesController(int64_t listID, std::string title, std::optional<ui::Color> color);
    static std::shared_ptr<MWNewestStoriesController> initWithHomeData(int64_t listID, std::string title);
    static std::shared_ptr<MWNewestStoriesController> initWithHomeDataColor(int64_t listID, std::string title,
                                                                            std::optional<ui::Color> color);

    const std::string& theTitle() const { return theTitle_; }
    void setTheTitle(std::string title);
    const std::optional<ui::Color>& bgColor() const { return bgColor_; }
    const std::shared_ptr<MWNewestStory>& header() const { return header_; }
    // The books of a section, in order.
    std::vector<std::shared_ptr<MWBook>> booksInSection(int section) const;
    std::string dayTextOfSection(int section) const;
    void openBook(const std::shared_ptr<MWBook>& book, bool fromRow);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    ui::ViewPtr headerViewWithObj(const MWActionData& data) override;
    void pressButton() override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(ui::TableView&, int) override { return kSectionHeaderHeight; }
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;
    // Keeps the day headers from floating over the table header: while the offset y is between 0 and 30
    // the top content inset is -y, from 30 on it stays -30; a pull below 0 leaves it as it is.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    int64_t listID_;
    std::string theTitle_;
    std::optional<ui::Color> bgColor_;
    std::shared_ptr<MWNewestStory> header_;
    std::shared_ptr<MWListInfo> list_;
};

class MWOneNewwstStorysController : public MWOneBookStorysController {
public:
    static std::shared_ptr<MWOneNewwstStorysController> initWithBook(const std::shared_ptr<MWBook>& book) {
        return MWOneBookStorysController::initWithBook<MWOneNewwstStorysController>(book);
    }
    std::shared_ptr<MWBaseAction> baseAction() override;
};
