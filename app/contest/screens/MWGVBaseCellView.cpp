#include "app/contest/screens/MWGVBaseCellView.h"

#include <algorithm>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

constexpr int32_t kSecondsPerYear = 31536000;

std::shared_ptr<ui::Label> stripLabel(ui::Rect frame, ui::Font font) {
    auto label = ui::make<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(font);
    return label;
}

std::string textOf(const std::optional<std::string>& text) {
    return text.value_or("");
}

std::shared_ptr<MWGVMetaData> metaOf(const std::shared_ptr<MWParticipatedData>& data) {
    return std::dynamic_pointer_cast<MWGVMetaData>(data);
}

} // namespace

MWGVBaseCellView::MWGVBaseCellView(ui::Rect frame) : ui::View(frame) {
    imageView_ = ui::make<MWActivityNetImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    imageView_->setUserInteractionEnabled(false);
    addSubview(imageView_);
}

void MWGVBaseCellView::setData(std::shared_ptr<MWParticipatedData> data) {
    if (data == data_) {
        return;
    }
    data_ = std::move(data);
    refresh();
}

std::string MWGVBaseCellView::praiseCountText(int32_t count) {
    if (count >= 100000) {
        return "99999+";
    }
    return std::to_string(std::max(count, 0));
}

std::string MWGVBaseCellView::ageText(int32_t babyAge) {
    int32_t years = std::max(babyAge / kSecondsPerYear, 0);
    if (years > 12) {
        return "12岁+";
    }
    if (babyAge == 0) {
        return "";
    }
    return std::to_string(years) + "岁";
}

void MWGVBaseCellView::refresh() {
    imageView_->setAnimationType(1);
    if (!data_) {
        return;
    }
    if (titleLabel_) {
        titleLabel_->setText(textOf(data_->recordName));
    }
    if (goodCountLabel_) {
        goodCountLabel_->setText(praiseCountText(data_->showPraiseCount()));
    }
    if (authorLabel_) {
        authorLabel_->setText(textOf(data_->author));
    }
    if (ageLabel_) {
        ageLabel_->setText(ageText(data_->babyAge));
    }
    reLayoutGoodCount();
    reLayoutAgeLabel();
}

void MWGVBaseCellView::sizeLabelRightAligned(ui::Label& label, double maxWidth, double maxHeight,
                                             double right) {
    ui::Size fit = label.sizeThatFits(ui::Size{maxWidth, maxHeight});
    double w = std::min(fit.width, maxWidth);
    double h = std::min(fit.height, maxHeight);
    ui::Rect old = label.frame();
    double parentWidth = label.superview() ? label.superview()->bounds().width() : bounds().width();
    label.setFrame(ui::Rect(parentWidth - right - w, old.y() + (old.height() - h) / 2, w, h));
}

void MWGVBaseCellView::reLayoutGoodCount() {
    if (!goodCountLabel_) {
        return;
    }
    goodCountLabel_->setFont(ui::Font::boldSystem(11));
    sizeLabelRightAligned(*goodCountLabel_, 66, 13, 3);
    double left = goodCountLabel_->frame().x();
    if (goodTextLabel_) {
        ui::Rect f = goodTextLabel_->frame();
        goodTextLabel_->setFrame(ui::Rect(left - f.width(), f.y(), f.width(), f.height()));
        left = goodTextLabel_->frame().x();
    }
    if (goodIcon_) {
        ui::Rect f = goodIcon_->frame();
        goodIcon_->setFrame(ui::Rect(left - f.width(), f.y(), f.width(), f.height()));
    }
}

void MWGVBaseCellView::reLayoutAgeLabel() {
    if (ageLabel_) {
        sizeLabelRightAligned(*ageLabel_, 33, 11, 3);
    }
}

void MWGVBaseCellView::showPicture(const std::string& standInName, const std::optional<std::string>& url) {
    shownPictureName_ = standInName;
    imageView_->setDefaultImage(ui::Image::named(standInName));
    imageView_->setUrlPath(url.value_or(""));
    if (imageView_->urlPath().empty()) {
        // Keeps the name even when the bundle lacks the picture, so it draws as a placeholder.
        imageView_->setImageNamed(standInName);
    }
}

// ---- Recommended tower ----

void MWGVRecoRankBigCellView::initCoverView() {
    double w = bounds().width();
    double h = bounds().height();
    coverView_ = ui::make<ui::View>(ui::Rect(0, h - kCoverHeight, w, kCoverHeight));
    coverView_->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    descriptionLabel_ = stripLabel(ui::Rect(4, 0, w - 8, kCoverHeight), ui::Font::boldSystem(14));
    descriptionLabel_->setNumberOfLines(2);
    coverView_->addSubview(descriptionLabel_);
    coverView_->setHidden(true);
    addSubview(coverView_);
}

void MWGVRecoRankBigCellView::refresh() {
    auto meta = metaOf(data_);
    if (!meta) {
        return;
    }
    if (meta->recordID != 0) {
        imageView_->setAnimationType(1);
        showPicture(defaultImageName_, meta->iconPicUrl);
        descriptionLabel_->setText(textOf(meta->summary));
        coverView_->setHidden(false);
    } else {
        showPicture(noneImageName_, std::nullopt);
        coverView_->setHidden(true);
    }
}

// ---- Hottest tower ----

void BGVHotBigCellView::initCoverView() {
    double w = bounds().width();
    double h = bounds().height();
    coverView_ = ui::make<ui::View>(ui::Rect(0, h - kCoverHeight, w, kCoverHeight));
    coverView_->setBackgroundColor(ui::Color::clear());
    topShadow_ = ui::make<ui::ImageView>(ui::Rect(0, 0, w, kCoverHeight));
    topShadow_->setImageNamed("gv_bottom_shadow");
    coverView_->addSubview(topShadow_);
    rankIcon_ = ui::make<ui::ImageView>(ui::Rect(3, kCoverHeight - 34, 27, 34));
    coverView_->addSubview(rankIcon_);
    double left = 33;
    titleLabel_ = stripLabel(ui::Rect(left, 4, titleWidth() - 4, 16), ui::Font::boldSystem(13));
    coverView_->addSubview(titleLabel_);
    authorLabel_ = stripLabel(ui::Rect(left, 22, 66, 11), ui::Font::system(11));
    coverView_->addSubview(authorLabel_);
    ageLabel_ = stripLabel(ui::Rect(w - 36, 22, 33, 11), ui::Font::system(11));
    ageLabel_->setTextAlignment(ui::TextAlignment::Right);
    coverView_->addSubview(ageLabel_);
    coverView_->setHidden(true);
    addSubview(coverView_);

    // The praise bar at the top right.
    goodView_ = ui::make<ui::View>(ui::Rect(0, 0, w, 20));
    goodView_->setBackgroundColor(ui::Color::clear());
    bottomShadow_ = ui::make<ui::ImageView>(ui::Rect(0, 0, w, 20));
    bottomShadow_->setImageNamed("gv_top_shadow");
    goodView_->addSubview(bottomShadow_);
    goodCountLabel_ = stripLabel(ui::Rect(w - 30, 4, 27, 13), ui::Font::boldSystem(11));
    goodView_->addSubview(goodCountLabel_);
    goodIcon_ = ui::make<ui::ImageView>(ui::Rect(w - 44, 4, 13, 13));
    goodIcon_->setImageNamed("gv_zan");
    goodView_->addSubview(goodIcon_);
    goodView_->setHidden(true);
    addSubview(goodView_);
}

std::optional<std::string> BGVHotBigCellView::imageURL() const {
    return data_ ? data_->basepicurl : std::nullopt;
}

std::optional<std::string> BGVHotSmallCellView::imageURL() const {
    return data_ ? data_->iconPicUrl : std::nullopt;
}

void BGVHotBigCellView::reLayoutAuthorAndAgeLabel() {
    ui::Size fit = authorLabel_->sizeThatFits(ui::Size{66, 11});
    ui::Rect f = authorLabel_->frame();
    authorLabel_->setFrame(ui::Rect(f.x(), f.y(), std::min(fit.width, 66.0), 11));
    reLayoutAgeLabel();
    // On the narrow tiles a long name would run under the age: the name ends 2 points before the age.
    if (ageLabel_ && !ageLabel_->text().empty()) {
        const double room = ageLabel_->frame().x() - 2 - f.x();
        if (authorLabel_->frame().width() > room) {
            authorLabel_->setFrame(ui::Rect(f.x(), f.y(), std::max(0.0, room), 11));
        }
    }
}

void BGVHotBigCellView::refresh() {
    auto meta = metaOf(data_);
    if (meta) {
        if (meta->recordID != 0) {
            imageView_->setAnimationType(1);
            showPicture(defaultImageName_, imageURL());
            coverView_->setHidden(false);
            goodView_->setHidden(false);
        } else {
            showPicture(noneImageName_, std::nullopt);
            coverView_->setHidden(true);
            goodView_->setHidden(true);
        }
    }
    MWGVBaseCellView::refresh();
    if (meta && meta->recordID != 0) {
        reLayoutAuthorAndAgeLabel();
    }
    // The towers never show the praise count after a refresh.
    goodView_->setHidden(true);
}

void BGVHotCommonCellView::initCoverView() {
    BGVHotSmallCellView::initCoverView();
    rankIcon_->setHidden(true);
    titleLabel_->setFrame(ui::Rect(3, 4, titleWidth(), 16));
    ui::Rect a = authorLabel_->frame();
    authorLabel_->setFrame(ui::Rect(3, a.y(), a.width(), a.height()));
}

void BGVHotCommonCellView::setShowGoodView(bool show) {
    showGoodView_ = show;
    goodView_->setHidden(!show);
}
