#pragma once
// The collections of the first tab.
//
// - MWWellChosenController: the collections of one home entry, 70-point album rows (MWCategoryCell: the
//   picture in its disk or video frame, the title, "共N个故事" and the "new" mark; video collections hidden
//   while video is switched off); the load-more footer asks for the page after the last collection
//   received. Tapping a collection clears its "new" mark, marks it opened (isCollect) and pushes its story
//   list.
// - MWOneCollectionStorysController: the album story list asking for a collection (header and stories
//   together); its rows show the album line; the load-more footer asks for the stories after the last one
//   received.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "platform/ui/Color.h"

class MWWellChosenController : public MWVideoContainBaseActionController {
public:
    static constexpr double kRowHeight = 70;

    MWWellChosenController(int64_t listID, std::string title, std::optional<ui::Color> color);
    static std::shared_ptr<MWWellChosenController> initWithHomeData(int64_t listID, std::string title);
    static std::shared_ptr<MWWellChosenController> initWithHomeDataColor(int64_t listID, std::string title,
                                                                         std::optional<ui::Color> color);
    const std::string& theTitle() const { return theTitle_; }
    void setTheTitle(std::string title);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    void didSelectedAtObject(const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    // The rows: every collection received, without the video collections while video is switched off.
    const Items& itemArray() const override;
    void setItemArray(SharedItems items) override;

private:
    Items withoutVideo_;
    int64_t listID_;
    std::string theTitle_;
    std::optional<ui::Color> bgColor_;
};

class MWOneCollectionStorysController : public MWOneBookStorysController {
public:
    static std::shared_ptr<MWOneCollectionStorysController> initWithBook(const std::shared_ptr<MWBook>& book);
    // From a deep link: the id, the video flag and the name the link carries.
    static std::shared_ptr<MWOneCollectionStorysController>
    initWithAlbumidID(const std::string& albumid, bool isVideo, const std::string& title);
    std::shared_ptr<MWBaseAction> baseAction() override;
    std::optional<HeaderFields> headerFieldsWithObj(const MWCacheValue& header) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
};
