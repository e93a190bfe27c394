#pragma once
// The category screen's strip of recommended stories (MWOneCategoryRecommendView, 320 x 148) and its
// column (MWRecommendCell): a table turned by -90 degrees so that its 90-point rows stand side by side
// and scroll horizontally; each cell is turned back by +90 degrees so that its content stands upright.
// A tap tells the delegate clickStory() with all the strip's stories and the tapped one.
//
// Thread contract: main thread only. The delegate is not retained.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/MWNetImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class MWAStory;

class MWOneCategoryRecommendDelegate {
public:
    virtual ~MWOneCategoryRecommendDelegate() = default;
    virtual void clickStory(const std::vector<std::shared_ptr<MWAStory>>& stories,
                            const std::shared_ptr<MWAStory>& selectStory) {
        (void)stories;
        (void)selectStory;
    }
};

class MWRecommendCell : public ui::TableViewCell {
public:
    explicit MWRecommendCell(std::string reuseIdentifier);

    // Frame, picture and title of the story (a video story has the video frame).
    void drawWithStory(const std::shared_ptr<MWAStory>& story);
    void setHighlighted(bool highlighted, bool animated) override;
    // The content stands upright in a column as wide as a row is long and as tall as the table is wide,
    // centred on the cell (whose own bounds are the table's row).
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<MWNetImageView>& netImageView() const { return netImageView_; }
    const std::shared_ptr<ui::ImageView>& borderImgView() const { return borderImgView_; }
    const std::shared_ptr<ui::View>& selectView() const { return selectView_; }

private:
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<MWNetImageView> netImageView_;
    std::shared_ptr<ui::ImageView> borderImgView_;
    std::shared_ptr<ui::View> selectView_;
};

class MWOneCategoryRecommendView : public ui::View,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    static constexpr double kHeight = 148;
    static constexpr double kColumnWidth = 90;

    // The strip at (0, 0); its background is the colour given, else (95, 172, 235).
    static std::shared_ptr<MWOneCategoryRecommendView>
    initWithRecommendStorys(std::vector<std::shared_ptr<MWAStory>> stories, std::optional<ui::Color> color);
    explicit MWOneCategoryRecommendView(ui::Rect frame) : ui::View(frame) {}

    void initUI(const std::optional<ui::Color>& color);

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kColumnWidth; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<MWAStory>>& storys() const { return storys_; }
    std::weak_ptr<MWOneCategoryRecommendDelegate> functionDelegate() const { return functionDelegate_; }
    void setFunctionDelegate(std::weak_ptr<MWOneCategoryRecommendDelegate> d) {
        functionDelegate_ = std::move(d);
    }

private:
    std::shared_ptr<ui::TableView> tableView_;
    std::vector<std::shared_ptr<MWAStory>> storys_;
    std::weak_ptr<MWOneCategoryRecommendDelegate> functionDelegate_;
};
