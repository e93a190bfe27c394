#pragma once
// MWStoryBookViewController: one category of one age plan: a strip of recommended stories on top and the
// category's albums below, one a row, paged by the load-more footer. The category tab pushes it from a
// tile (initWithCategoryData), links open it by id (initWithCategoryID).
//
// Paging: the next page is asked after the last album received, videos included, also while the
// "videoEnable" setting is off and video albums are left out of the rows (asking after the last row shown
// would fetch albums already held again). A failed page keeps the albums shown; a failure over an empty
// list shows the error view with retry. A tapped album opens its story list (MWCatalogueHandOffs), a
// tapped recommended story plays the strip from that story.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/MWOneCategoryRecommendView.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/protocol/transport/MWCategoryData.h"

class MWBook;

class MWStoryBookViewController : public MWVideoContainBaseActionController,
                                  public MWOneCategoryRecommendDelegate {
public:
    static constexpr double kRowHeight = 70;

    MWStoryBookViewController() = default;
    // From a link: no tile colour (the strip takes its default colour).
    static std::shared_ptr<MWStoryBookViewController>
    initWithCategoryID(int32_t categoryID, uint32_t ageID, const std::string& title, bool isVideo);
    // From a grid tile: title, ids, type and the tile's colour from the category.
    static std::shared_ptr<MWStoryBookViewController>
    initWithCategoryData(const std::shared_ptr<MWCategoryData>& data, uint32_t ageID);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The combined action of the category, for the page after the last album received (0: the first).
    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    ui::ViewPtr headerViewWithObj(const MWActionData& data) override;

    const Items& itemArray() const override;
    void setItemArray(SharedItems items) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    // An album: clears its "new" mark, opens its story list and reports the tap.
    void didSelectedAtObject(const MWCacheValue& object) override;
    // A recommended story: plays the strip's stories from it.
    void clickStory(const std::vector<std::shared_ptr<MWAStory>>& stories,
                    const std::shared_ptr<MWAStory>& selectStory) override;

    // The id of the last album received (videos included); 0 with none.
    uint32_t lastReceivedBookID() const;

    const std::string& navTitle() const { return navTitle_; }
    int32_t classifyID() const { return classifyID_; }
    int32_t categoryID() const { return categoryID_; }
    const std::string& type() const { return type_; }
    bool isVideo() const { return isVideo_; }
    uint32_t ageID() const { return ageID_; }
    int32_t chooseIndex() const { return chooseIndex_; }
    const std::optional<ui::Color>& bgColor() const { return bgColor_; }
    void setBgColor(std::optional<ui::Color> c) { bgColor_ = std::move(c); }

private:
    std::string navTitle_;
    int32_t classifyID_ = 0;
    int32_t categoryID_ = 0;
    std::string type_;
    bool isVideo_ = false;
    uint32_t ageID_ = 0;
    int32_t chooseIndex_ = -1;
    std::optional<ui::Color> bgColor_;
    Items itemExceptVideo_;
};
