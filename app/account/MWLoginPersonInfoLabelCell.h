#pragma once
// MWLoginPersonInfoLabelCell: a text row of the profile form, 57 points high: the title on the left, the
// value right-aligned before the disclosure arrow ("myPage_disclosure.png"). The type names the row: 0
// nickname, 1 gender, 2 birthday, 3 region.
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWLoginPersonInfoLabelCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "MWLoginPersonInfoLabelCell";
    enum Type : int { TypeNickname = 0, TypeGender = 1, TypeBirthday = 2, TypeRegion = 3 };

    MWLoginPersonInfoLabelCell();

    void drawCell(int type, const std::string& title, const std::string& content);

    int type() const { return type_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<ui::ImageView>& disclosureView() const { return disclosureView_; }

private:
    int type_ = TypeNickname;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> contentLabel_;
    std::shared_ptr<ui::ImageView> disclosureView_;
};
