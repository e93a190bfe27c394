#pragma once
// MWStoryBookViewController: one category of one age plan: a strip of recommended stories on top and the
// category's albums below, one a row, paged by the load-more footer. The category tab pushes it from a
// tile (initWithCategoryData), links open it by id (initWithCategoryID).
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/MWCategoryData.h"
#include "app/shell/base/MWBaseActionViewController.h"

class MWStoryBookViewController : public MWVideoContainBaseActionController {
public:
    static constexpr double kRowHeight = 70;

    MWStoryBookViewController() = default;
    // From a link: no tile colour (the strip takes its default colour).
    static std::shared_ptr<MWStoryBookViewController>
    initWithCategoryID(int32_t categoryID, uint32_t ageID, const std::string& title, bool isVideo);
    // From a grid tile: title, ids, type and the tile's colour from the category.
    static std::shared_ptr<MWStoryBookViewController>
    initWithCategoryData(const std::shared_ptr<MWCategoryData>& data, uint32_t ageID);

    void viewWillAppear(bool animated) override;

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
};
