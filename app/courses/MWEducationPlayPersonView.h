#pragma once
// MWEducationPlayPersonView: the header card in the first row of both course pages (320 by 299): the play
// count, the share button, the introduction card (the course's name and introduction, "查看全部 >>" on an
// audio course) and the specialist's card.
//
//   auto card = MWEducationPlayPersonView::initWithFrame(ui::Rect(0, 0, 320, 299));
//   card->setFunctionDelegate(page);    // page: MWEducationClickDelegate
//   card->setCourse(course);            // then refreshView() whenever the course changed
//
// Touches: share button → clickButton; specialist card → clickInfo; introduction card → clickDetailInfo,
// only on an audio course (a video course has no detail page to open from here).
//
// Thread contract: main thread only. Ownership: the delegate is not retained; the card holds its course.
#include <memory>

#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWCourse.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWEducationClickDelegate {
public:
    virtual ~MWEducationClickDelegate() = default;
    // The share button.
    virtual void clickButton() = 0;
    // The specialist's card.
    virtual void clickInfo() = 0;
    // The introduction card of an audio course.
    virtual void clickDetailInfo() = 0;
};

class MWEducationPlayPersonView : public ui::View {
public:
    // The name of the share button, whose word is part of its picture.
    static constexpr const char* kShareLabel = "分享";
    static std::shared_ptr<MWEducationPlayPersonView> initWithFrame(ui::Rect frame);
    explicit MWEducationPlayPersonView(ui::Rect frame);

    // Keeps the course; the labels change on refreshView().
    void setCourse(std::shared_ptr<MWCourse> course) { course_ = std::move(course); }
    const std::shared_ptr<MWCourse>& course() const { return course_; }
    // Fills the labels and the specialist's picture from the course (missing texts show empty); without a
    // course nothing changes.
    void refreshView();

    // Actions.
    void shareButtonClicked();
    void clickInfo();
    void playItemPressed();

    std::shared_ptr<MWEducationClickDelegate> functionDelegate() const { return functionDelegate_.lock(); }
    void setFunctionDelegate(std::weak_ptr<MWEducationClickDelegate> d) { functionDelegate_ = std::move(d); }

    const std::shared_ptr<MWNetImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& courseLabel() const { return courseLabel_; }
    const std::shared_ptr<ui::Label>& checkLabel() const { return checkLabel_; }
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& playLabel() const { return playLabel_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    // The tappable white areas of the introduction and the specialist.
    const ui::ViewPtr& introductionCard() const { return introductionCard_; }
    const ui::ViewPtr& teacherCard() const { return teacherCard_; }

private:
    // Builds the specialist's card (during construction).
    void teacherInfoView();

    std::shared_ptr<MWNetImageView> iconView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> courseLabel_;
    std::shared_ptr<ui::Label> checkLabel_;
    std::shared_ptr<ui::Label> infoLabel_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> playLabel_;
    std::shared_ptr<ui::Button> shareButton_;
    ui::ViewPtr introductionCard_;
    ui::ViewPtr teacherCard_;
    std::weak_ptr<MWEducationClickDelegate> functionDelegate_;
    std::shared_ptr<MWCourse> course_;
};
