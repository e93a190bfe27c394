#pragma once
// MWCategoryCell: one album row of a category (320 x 70): the album picture in its frame, the title, "共%d个
// 故事" and the "new" mark; the home screen's album lists reuse it.
//
//   cell->setBookData(book);
//   cell->drawCategoryCell();
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWBook;
class MWNetImageView;

class MWCategoryCell : public MWBaseCell {
public:
    explicit MWCategoryCell(std::string reuseIdentifier);

    // The disclosure arrow at the row's right end, and the "new" mark left of it (never over it).
    static ui::Rect arrowFrame() { return ui::Rect(283, 25, 15, 20); }
    static ui::Rect newFlagFrame() { return ui::Rect(251, 28, 28, 15); }
    // The title's width, and its space before a shown "new" mark (the title then ends there).
    static constexpr double kTitleWidth = 200;
    static constexpr double kTitleGap = 4;

    void initCategoryCellUI();
    // Fills the row from bookData(); the "new" mark is made on the first draw and shown exactly when the
    // album is new. A video album has the video frame.
    void drawCategoryCell();
    // The screen that shows the picture.
    void setImageViewController(const std::shared_ptr<ui::ViewController>& controller);

    const std::shared_ptr<MWBook>& bookData() const { return bookData_; }
    void setBookData(std::shared_ptr<MWBook> book) { bookData_ = std::move(book); }
    // Never created.
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    void setBackButton(std::shared_ptr<ui::Button> b) { backButton_ = std::move(b); }

    const std::shared_ptr<MWNetImageView>& categoryImg() const { return categoryImg_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    // Null until the first draw.
    const std::shared_ptr<ui::ImageView>& newFlagPic() const { return newFlagPic_; }
    const std::shared_ptr<ui::ImageView>& diskBgImageView() const { return diskBgImageView_; }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return arrowView_; }

private:
    std::shared_ptr<MWNetImageView> categoryImg_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> descLabel_;
    std::shared_ptr<MWBook> bookData_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::ImageView> newFlagPic_;
    std::shared_ptr<ui::ImageView> diskBgImageView_;
    std::shared_ptr<ui::ImageView> arrowView_;
};
