#pragma once
// MWGetCoursesCell: one card of the course list: the course picture, a dark strip with the specialist's
// portrait (a button), name and play count, and the "new" badge.
//
// Thread contract: main thread only.
#include <memory>

#include "app/kit/base/MWBaseCell.h"
#include "app/protocol/transport/MWCourse.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWGetCoursesDelegate {
public:
    virtual ~MWGetCoursesDelegate() = default;
    virtual void clickIcon(const std::shared_ptr<MWCourse>& course) = 0;
};

class MWGetCoursesCell : public MWBaseCell {
public:
    // The name of the portrait button, which opens the specialist's courses.
    static constexpr const char* kIconLabel = "讲师课程";
    explicit MWGetCoursesCell(std::string reuseIdentifier);

    // Fills the card from courseData(): badge shown exactly when isNew, name, "%d次播放" ending 17 points
    // before the right edge, portrait and picture addresses.
    void drawCourseCell();
    // The portrait button's action: tells the delegate with courseData().
    void clickIcon();

    const std::shared_ptr<MWCourse>& courseData() const { return courseData_; }
    void setCourseData(std::shared_ptr<MWCourse> c) { courseData_ = std::move(c); }
    void setFunctionDelegate(std::weak_ptr<MWGetCoursesDelegate> d) { functionDelegate_ = std::move(d); }

    const std::shared_ptr<MWNetImageView>& introView() const { return introView_; }
    const std::shared_ptr<ui::Button>& iconButton() const { return iconButton_; }
    const std::shared_ptr<MWNetImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& playLabel() const { return playLabel_; }
    // Null until the first draw.
    const std::shared_ptr<ui::ImageView>& newFlagPic() const { return newFlagPic_; }

private:
    std::shared_ptr<MWCourse> courseData_;
    std::weak_ptr<MWGetCoursesDelegate> functionDelegate_;
    std::shared_ptr<MWNetImageView> introView_;
    std::shared_ptr<ui::Button> iconButton_;
    std::shared_ptr<MWNetImageView> iconView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> playLabel_;
    std::shared_ptr<ui::ImageView> newFlagPic_;
    bool iconButtonWired_ = false;
};
