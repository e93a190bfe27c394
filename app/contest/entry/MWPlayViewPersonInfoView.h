#pragma once
// MWPlayViewPersonInfoView: the author card, the first row of the online entry page (320 x 95): the
// author's round picture, name, the baby's gender, age and home region, the "评论" title of the comment
// list below it and a report button. refrshUI() shows the properties; a tap on the picture sends
// fingureImagePress, the report button reportButtonPress.
//
// The texts: gender 2 "女宝宝", 1 "男宝宝", else "性别未知"; age in whole 365-day years ("%d岁", "12岁+"
// past twelve years, "年龄未知" for 0); region: the region table's country, province and city of the
// code, each followed by one space, else "地点未知".
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWRoundNetImageView;

// All optional.
class MWPersonReportDelegate {
public:
    virtual ~MWPersonReportDelegate() = default;
    virtual void reportButtonPress() {}
    virtual void fingureImagePress() {}
};

class MWPlayViewPersonInfoView : public ui::View {
public:
    static constexpr double kHeight = 95;
    static constexpr int32_t kSecondsPerYear = 31536000;
    static constexpr const char* kAuthorPictureName = "作者头像"; // names the tappable author picture
    static constexpr const char* kReportName = "举报";            // names the picture-only report button

    explicit MWPlayViewPersonInfoView(ui::Rect frame = {0, 0, 320, kHeight});

    static std::string sexText(int32_t sex);
    static std::string sexPictureName(int32_t sex);
    static std::string ageText(int64_t ageSeconds);
    // Empty code or a code the table does not know: "地点未知".
    static std::string districtText(const std::optional<std::string>& district);

    void refrshUI();
    void setIsShowReport(bool show);
    bool isShowReport() const;

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    int32_t sex() const { return sex_; }
    void setSex(int32_t v) { sex_ = v; }
    int64_t age() const { return age_; }
    void setAge(int64_t v) { age_ = v; }
    const std::optional<std::string>& district() const { return district_; }
    void setDistrict(std::optional<std::string> v) { district_ = std::move(v); }
    const std::optional<std::string>& babyIconURL() const { return babyIconURL_; }
    void setBabyIconURL(std::optional<std::string> v) { babyIconURL_ = std::move(v); }
    void setDelegate(std::weak_ptr<MWPersonReportDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& sexLabel() const { return sexLabel_; }
    const std::shared_ptr<ui::Label>& ageLabel() const { return ageLabel_; }
    const std::shared_ptr<ui::Label>& districtLabel() const { return districtLabel_; }
    const std::shared_ptr<ui::ImageView>& sexImageView() const { return sexImageView_; }
    const std::shared_ptr<ui::Button>& reportButton() const { return reportButton_; }
    const std::shared_ptr<MWRoundNetImageView>& iconView() const { return iconView_; }

    void fingureTapped();
    void reportTapped();

private:
    std::optional<std::string> name_;
    int32_t sex_ = 0;
    int64_t age_ = 0;
    std::optional<std::string> district_;
    std::optional<std::string> babyIconURL_;
    std::weak_ptr<MWPersonReportDelegate> delegate_;

    std::shared_ptr<MWRoundNetImageView> iconView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> sexImageView_;
    std::shared_ptr<ui::Label> sexLabel_;
    std::shared_ptr<ui::Label> ageLabel_;
    std::shared_ptr<ui::Label> districtLabel_;
    std::shared_ptr<ui::Button> reportButton_;
};
