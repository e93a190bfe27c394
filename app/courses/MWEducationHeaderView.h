#pragma once
// MWEducationHeaderView: the teacher card over the specialist screen's list (320 by 130): a white card
// with the teacher's portrait, name, badge and three short facts, and an arrow. A button covering the view
// sends pressButton to the header delegate, which opens the teacher's profile.
//
//   auto header = std::make_shared<MWEducationHeaderView>(ui::Rect(0, 0, 320, 130));
//   header->setHeaderDelegate(screen);
//   header->drawView();
//
// Thread contract: main thread only. Ownership: the delegate is not retained.
#include <memory>

#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWEducationDelegate {
public:
    virtual ~MWEducationDelegate() = default;
    virtual void pressButton() = 0;
};

class MWEducationHeaderView : public ui::View {
public:
    static constexpr double kHeight = 130;
    // The card's fixed texts: the teacher's name and three facts about her.
    static constexpr const char* kTeacherName = "蓝老师";
    static constexpr const char* kTeacherFacts[] = {"学前教育学硕士", "2003年起从事早期教育工作",
                                                    "蓝豆豆呀育儿顾问"};

    explicit MWEducationHeaderView(ui::Rect frame);

    // Builds the card and the covering button (once).
    void drawView();
    // The covering button's action.
    void headerPress();

    std::shared_ptr<MWEducationDelegate> headerDelegate() const { return headerDelegate_.lock(); }
    void setHeaderDelegate(std::weak_ptr<MWEducationDelegate> d) { headerDelegate_ = std::move(d); }
    const std::shared_ptr<ui::Button>& pressButton() const { return pressButton_; }
    const std::shared_ptr<MWNetImageView>& portrait() const { return portrait_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }

private:
    std::weak_ptr<MWEducationDelegate> headerDelegate_;
    std::shared_ptr<ui::Button> pressButton_;
    std::shared_ptr<MWNetImageView> portrait_;
    std::shared_ptr<ui::Label> nameLabel_;
};
