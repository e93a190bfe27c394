#pragma once
// MWEducationCell: a row of the specialist screen in one of three looks: the next lesson (name and date
// badge), a past lesson (lesson number, name and play count on a white card with rounded corners at
// the ends of its section), or the current lesson (the large picture with its play count).
//
// Thread contract: main thread only.
#include <memory>

#include "app/kit/base/MWBaseCell.h"
#include "app/protocol/transport/MWCourse.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWEducationCell : public MWBaseCell {
public:
    explicit MWEducationCell(std::string reuseIdentifier);

    // Sets the position and visibility of every part for the look of courseData().
    void drawEducationCell();

    const std::shared_ptr<MWCourse>& courseData() const { return courseData_; }
    void setCourseData(std::shared_ptr<MWCourse> c) { courseData_ = std::move(c); }
    bool isCurrent() const { return isCurrent_; }
    void setIsCurrent(bool v) { isCurrent_ = v; }
    bool isNext() const { return isNext_; }
    void setIsNext(bool v) { isNext_ = v; }
    bool hideShowTopLine() const { return hideShowTopLine_; }
    void setHideShowTopLine(bool v) { hideShowTopLine_ = v; }
    int curIndex() const { return curIndex_; }
    void setCurIndex(int v) { curIndex_ = v; }
    bool isLast() const { return isLast_; }
    void setIsLast(bool v) { isLast_ = v; }

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& oldStrInfo() const { return oldStrInfo_; }
    const std::shared_ptr<ui::Label>& nextIntro() const { return nextIntro_; }
    const std::shared_ptr<ui::Label>& playCount() const { return playCount_; }
    const std::shared_ptr<ui::Label>& time() const { return time_; }
    const std::shared_ptr<ui::Label>& weak() const { return weak_; }
    const std::shared_ptr<MWNetImageView>& introView() const { return introView_; }
    const std::shared_ptr<ui::ImageView>& timeBgView() const { return timeBgView_; }
    const std::shared_ptr<ui::ImageView>& arrowImageView() const { return arrowImageView_; }

private:
    std::shared_ptr<MWCourse> courseData_;
    bool isCurrent_ = false, isNext_ = false, hideShowTopLine_ = false, isLast_ = false;
    int curIndex_ = 0;
    std::shared_ptr<ui::View> mask_, topline_, downline_, leftLine_, rightLine_, lineView_;
    std::shared_ptr<ui::Label> title_, oldStrInfo_, nextIntro_, intro_, playCount_, time_, weak_;
    std::shared_ptr<MWNetImageView> introView_;
    std::shared_ptr<ui::ImageView> playCountBgView_, timeBgView_, arrowImageView_;
    std::shared_ptr<ui::ImageView> leftSco_, leftDownSco_, rightUpSco_, rightDownSco_;
};
