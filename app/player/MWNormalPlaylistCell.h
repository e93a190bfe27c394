#pragma once
// MWNormalPlaylistCell: one row of the normal playing screen's playlist page. A row is compact (50 points)
// for any story; the row of the story now playing is drawn in the selected look, which shows the story's
// icon and moves the texts to make room for it (the screen makes that row 75 points high).
//
//     auto cell = std::make_shared<MWNormalPlaylistCell>("CELL_ID");
//     cell->storyNameLabel()->setText(...);            // texts, icon address, story id, the four colours
//     cell->setIsCellSelected(row == currentIndex);    // last: applies the look
//
// The look depends only on the last setIsCellSelected(); a reused cell is refilled by its screen.
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWNetImageView;

class MWNormalPlaylistCell : public ui::TableViewCell {
public:
    static constexpr double kNormalRowHeight = 50;
    static constexpr double kSelectedRowHeight = 75;
    // The icon shown for the playing row when the story has no icon address.
    static constexpr const char* kDefaultIconAddress = "bundle://storyDefaultIcon.png";

    explicit MWNormalPlaylistCell(const std::string& reuseIdentifier);

    bool isCellSelected() const { return isCellSelected_; }
    // Applies the selected or the normal look: icon, positions, colours, icon address, label widths.
    void setIsCellSelected(bool selected);
    // Album label 10 points per character (at most 100), author label 10 per character (at most 60),
    // the author label placed after the album label (15 points further when the album text is not empty).
    void adjustLabels();

    const ui::ViewPtr& cellBackgroundView() const { return cellBackgroundView_; }
    const std::shared_ptr<MWNetImageView>& storyIconView() const { return storyIconView_; }
    const ui::ViewPtr& storyDetailView() const { return storyDetailView_; }
    const std::shared_ptr<ui::Label>& storyNameLabel() const { return storyNameLabel_; }
    const std::shared_ptr<ui::Label>& storyAlbumLabel() const { return storyAlbumLabel_; }
    const std::shared_ptr<ui::Label>& storyAuthorLabel() const { return storyAuthorLabel_; }
    const std::shared_ptr<ui::Label>& storyDurationLabel() const { return storyDurationLabel_; }
    const ui::ViewPtr& separatorLineView() const { return separatorLineView_; }

    const ui::Color& selectedTextColor() const { return selectedTextColor_; }
    void setSelectedTextColor(const ui::Color& c) { selectedTextColor_ = c; }
    const ui::Color& normalTextColor() const { return normalTextColor_; }
    void setNormalTextColor(const ui::Color& c) { normalTextColor_ = c; }
    const ui::Color& selectedBackgroundColor() const { return selectedBackgroundColor_; }
    void setSelectedBackgroundColor(const ui::Color& c) { selectedBackgroundColor_ = c; }
    const ui::Color& normalBackgroundColor() const { return normalBackgroundColor_; }
    void setNormalBackgroundColor(const ui::Color& c) { normalBackgroundColor_ = c; }

    const std::string& storyIconURL() const { return storyIconURL_; }
    void setStoryIconURL(const std::string& url) { storyIconURL_ = url; }
    uint32_t storyID() const { return storyID_; }
    void setStoryID(uint32_t id) { storyID_ = id; }

private:
    bool isCellSelected_ = false;
    ui::ViewPtr cellBackgroundView_;
    std::shared_ptr<MWNetImageView> storyIconView_;
    ui::ViewPtr storyDetailView_;
    std::shared_ptr<ui::Label> storyNameLabel_;
    std::shared_ptr<ui::Label> storyAlbumLabel_;
    std::shared_ptr<ui::Label> storyAuthorLabel_;
    std::shared_ptr<ui::Label> storyDurationLabel_;
    ui::Color selectedTextColor_ = ui::Color::black();
    ui::Color normalTextColor_ = ui::Color::black();
    ui::Color selectedBackgroundColor_ = ui::Color::clear();
    ui::Color normalBackgroundColor_ = ui::Color::clear();
    ui::ViewPtr separatorLineView_;
    std::string storyIconURL_;
    uint32_t storyID_ = 0;
};
