#pragma once
// MWSomebodyHeaderView: the table header (320 × 167) of both baby-show pages: the child's avatar, name,
// "<age> <sex>" and region, and a strip with up to five thumbnails of the photo wall (the last five allowed
// photos). Tapping the strip asks the page to open the wall; another user's empty wall cannot be opened.
//
//   auto header = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, 167});
//   header->setHeaderDelegate(page);   // not retained
//   header->setIsSelf(true);
//   header->updateUserInfo(*data);
//
// Thread contract: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/account/MWHomePageData.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWNetImageView;

class MWSomebodyHeaderDelegate {
public:
    virtual ~MWSomebodyHeaderDelegate() = default;
    // Open the shown user's wall.
    virtual void photoWallClick() {}
    // Open the own wall page.
    virtual void setPhotoWallClick() {}
};

class MWSomebodyHeaderView : public ui::View {
public:
    static constexpr int kThumbTagBase = 10010;
    static constexpr size_t kMaxThumbs = 5;
    // Accessible texts of the picture-only strip button and the avatar.
    static constexpr const char* kWallButtonLabel = "照片墙";
    static constexpr const char* kAvatarLabel = "头像";
    static constexpr int32_t kSecondsPerYear = 31536000;

    explicit MWSomebodyHeaderView(const ui::Rect& frame);
    static std::shared_ptr<MWSomebodyHeaderView> create(const ui::Rect& frame);

    bool isSelf() const { return isSelf_; }
    void setIsSelf(bool v) { isSelf_ = v; }
    void setHeaderDelegate(std::weak_ptr<MWSomebodyHeaderDelegate> d) { headerDelegate_ = std::move(d); }

    // Avatar, texts, then the strip.
    void updateUserInfo(const MWHomePageData& data);
    // Rebuilds only the strip from the record's photos.
    void refreshPhotoWall(const MWHomePageData& data);
    // Lays out the strip from allPhotoImages.
    void updatePhotoWall(int32_t gender);
    // Whole years: the server's age in seconds / 365 days for another user; the difference of calendar
    // years from the birthday (seconds since 1970) to today on the own page. Never below 0.
    int32_t converToAge(int32_t birthday) const;
    // "未知 <sex>", "12岁+ <sex>" or "<a>岁 <sex>".
    std::string sexAndAgeText(int32_t birthday, int32_t gender) const;
    // " <city>" of the district code, or "地点未知".
    static std::string regionText(int32_t districtCode);
    // The photos the strip shows: the allowed ones, the last five of them.
    static std::vector<MWPhotoData> shownPhotos(const std::vector<MWPhotoData>& photos);

    // The strip's tap.
    void imageWallButtonPress();

    const std::vector<MWPhotoData>& allPhotoImages() const { return allPhotoImages_; }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::Label>& sexAndAge() const { return sexAndAge_; }
    const std::shared_ptr<ui::Label>& region() const { return region_; }
    const std::shared_ptr<MWNetImageView>& icon() const { return icon_; }
    const std::shared_ptr<ui::View>& photoView() const { return photoView_; }
    const std::shared_ptr<ui::Button>& imageWallButton() const { return imageWallButton_; }
    const std::shared_ptr<ui::Button>& setWallButton() const { return setWallButton_; }
    const std::shared_ptr<ui::ImageView>& arrow() const { return arrow_; }
    const std::shared_ptr<ui::Label>& photoLabel() const { return photoLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }

private:
    void build();
    void makeArrow();
    void iconTapped();

    bool isSelf_ = false;
    std::weak_ptr<MWSomebodyHeaderDelegate> headerDelegate_;
    std::vector<MWPhotoData> allPhotoImages_;
    std::shared_ptr<MWNetImageView> icon_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> sexAndAge_;
    std::shared_ptr<ui::Label> region_;
    std::shared_ptr<ui::View> photoView_;
    std::shared_ptr<ui::Button> imageWallButton_;
    std::shared_ptr<ui::Button> setWallButton_;
    std::shared_ptr<ui::ImageView> arrow_;
    std::shared_ptr<ui::Label> photoLabel_;
    std::shared_ptr<ui::Label> countLabel_;
};
