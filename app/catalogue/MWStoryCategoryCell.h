#pragma once
// The category grid's row (MWStoryCategoryCell, three tiles of 92 x 92) and its tile (MWCategoryView: the
// category's logo over its palette colour, the title, and the "new" mark overlapping the top edge).
//
// A tap on a shown tile tells the cell's delegate didSelectOneItem() with the tile's category, whose
// bgColor has become the colour the category screen uses: the top-left pixel of the loaded logo, or the
// tile's palette colour while the logo has not loaded.
//
// Thread contract: main thread only. The delegate is not retained.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWOneItemClickDelegate {
public:
    virtual ~MWOneItemClickDelegate() = default;
    virtual void didSelectOneItem(const std::shared_ptr<MWCategoryData>& category) { (void)category; }
};

class MWCategoryView : public ui::View {
public:
    explicit MWCategoryView(ui::Rect frame);

    // Shows the "new" mark exactly when isNew; a different category is kept and its logo loaded.
    void setData(const std::shared_ptr<MWCategoryData>& category);
    const std::shared_ptr<MWCategoryData>& data() const { return data_; }
    const std::shared_ptr<MWNetImageView>& logoView() const { return logoView_; }
    const std::shared_ptr<ui::ImageView>& newFlag() const { return newFlag_; }

private:
    std::shared_ptr<MWNetImageView> logoView_;
    std::shared_ptr<MWCategoryData> data_;
    std::shared_ptr<ui::ImageView> newFlag_;
};

class MWStoryCategoryCell : public ui::TableViewCell {
public:
    // colorNum (the row) is not used.
    MWStoryCategoryCell(int colorNum, std::string reuseIdentifier);

    // Shows up to three categories with their colours; tiles without a category are hidden.
    void drawCell(const std::vector<std::shared_ptr<MWCategoryData>>& categories,
                  const std::vector<ui::Color>& colors);
    // The colour of the first pixel of the picture as drawn into a premultiplied RGBA bitmap;
    // (85, 176, 248) when the picture is missing or has no size.
    static ui::Color mostColor(const ui::ImagePtr& image);
    // The tiles' tap action.
    void tap(ui::GestureRecognizer& gesture);

    std::weak_ptr<MWOneItemClickDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWOneItemClickDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<MWCategoryView>& leftView() const { return views_[0]; }
    const std::shared_ptr<MWCategoryView>& middleView() const { return views_[1]; }
    const std::shared_ptr<MWCategoryView>& rightView() const { return views_[2]; }
    const std::shared_ptr<ui::Label>& leftLabel() const { return labels_[0]; }
    const std::shared_ptr<ui::Label>& middleLabel() const { return labels_[1]; }
    const std::shared_ptr<ui::Label>& rightLabel() const { return labels_[2]; }

private:
    void initLabel(const std::shared_ptr<ui::Label>& label, const std::shared_ptr<MWCategoryView>& view);

    std::array<std::shared_ptr<ui::Label>, 3> labels_;
    std::array<std::shared_ptr<MWCategoryView>, 3> views_;
    std::weak_ptr<MWOneItemClickDelegate> delegate_;
};
