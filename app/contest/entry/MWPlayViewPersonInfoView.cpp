#include "app/contest/entry/MWPlayViewPersonInfoView.h"

#include "app/account/MWRegion.h"
#include "app/account/MWRoundNetImageView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

MWPlayViewPersonInfoView::MWPlayViewPersonInfoView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::whiteColor());
    iconView_ = MWRoundNetImageView::create(ui::Rect{12, 12, 56, 56});
    iconView_->setChangeBorderColor(ui::Color::rgb(200, 200, 200));
    iconView_->setChangeBorderWidth(1);
    addSubview(iconView_);
    // The picture takes taps through a clear button over it, which names it for tools that tap by text.
    // The buttons belong to subviews that only this view holds.
    auto pictureButton = ui::Button::create(ui::ButtonType::Custom, iconView_->frame());
    pictureButton->setAccessibilityLabel(kAuthorPictureName);
    pictureButton->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { fingureTapped(); });
    addSubview(pictureButton);

    nameLabel_ = std::make_shared<ui::Label>(ui::Rect{80, 12, 180, 20});
    nameLabel_->setFont(ui::Font::boldSystem(15));
    addSubview(nameLabel_);

    sexImageView_ = std::make_shared<ui::ImageView>(ui::Rect{80, 40, 14, 14});
    addSubview(sexImageView_);
    sexLabel_ = std::make_shared<ui::Label>(ui::Rect{96, 38, 56, 18});
    sexLabel_->setFont(ui::Font::system(12));
    addSubview(sexLabel_);
    ageLabel_ = std::make_shared<ui::Label>(ui::Rect{152, 38, 56, 18});
    ageLabel_->setFont(ui::Font::system(12));
    addSubview(ageLabel_);
    auto disPicture = std::make_shared<ui::ImageView>(ui::Rect{80, 58, 14, 14});
    disPicture->setImage(ui::Image::named("newRecordPlay_dis.png"));
    addSubview(disPicture);
    districtLabel_ = std::make_shared<ui::Label>(ui::Rect{96, 56, 210, 18});
    districtLabel_->setFont(ui::Font::system(12));
    addSubview(districtLabel_);

    auto divider = std::make_shared<ui::View>(ui::Rect{0, 76, frame.size.width, 0.5});
    divider->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    addSubview(divider);
    auto commentTitle = std::make_shared<ui::Label>(ui::Rect{12, 77, 100, 18});
    commentTitle->setFont(ui::Font::system(12));
    commentTitle->setText("评论");
    addSubview(commentTitle);

    reportButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{frame.size.width - 44, 12, 32, 32});
    reportButton_->setImageNamed("newRecordPlay_report.png");
    reportButton_->setAccessibilityLabel(kReportName); // the picture's own word, for tools that tap by text
    reportButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { reportTapped(); });
    addSubview(reportButton_);
}

std::string MWPlayViewPersonInfoView::sexText(int32_t sex) {
    return sex == 2 ? "女宝宝" : sex == 1 ? "男宝宝" : "性别未知";
}

std::string MWPlayViewPersonInfoView::sexPictureName(int32_t sex) {
    return sex == 2   ? "newRecordPlay_girl.png"
           : sex == 1 ? "newRecordPlay_boy.png"
                      : "newRecordPlay_unknow.png";
}

std::string MWPlayViewPersonInfoView::ageText(int64_t ageSeconds) {
    if (ageSeconds == 0) return "年龄未知";
    const int64_t years = std::max<int64_t>(0, ageSeconds / kSecondsPerYear);
    if (years > 12) return "12岁+";
    return std::to_string(years) + "岁";
}

std::string MWPlayViewPersonInfoView::districtText(const std::optional<std::string>& district) {
    MWRegion region;
    region.setCode(district);
    std::string text;
    for (const auto* part : {&region.country(), &region.province(), &region.city()}) {
        if (*part && !(*part)->empty()) text += **part + " ";
    }
    return text.empty() ? "地点未知" : text;
}

void MWPlayViewPersonInfoView::refrshUI() {
    STORYAPP_DCHECK_MAIN_THREAD();
    iconView_->setDefaultImage(ui::Image::named("userDefaultPic.png"));
    iconView_->setUrlPath(babyIconURL_.value_or(""));
    nameLabel_->setText(name_.value_or(""));
    sexLabel_->setText(sexText(sex_));
    sexImageView_->setImage(ui::Image::named(sexPictureName(sex_)));
    ageLabel_->setText(ageText(age_));
    districtLabel_->setText(districtText(district_));
}

void MWPlayViewPersonInfoView::setIsShowReport(bool show) {
    reportButton_->setHidden(!show);
}

bool MWPlayViewPersonInfoView::isShowReport() const {
    return !reportButton_->isHidden();
}

void MWPlayViewPersonInfoView::fingureTapped() {
    if (auto d = delegate_.lock()) d->fingureImagePress();
}

void MWPlayViewPersonInfoView::reportTapped() {
    if (auto d = delegate_.lock()) d->reportButtonPress();
}
