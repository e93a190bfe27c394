#pragma once
// MWNewRecordUploadView: the banner at the top of the after-save screen that confirms the save: the picture
// "record_save_success.png" beside the text "已保存成功", centred together, inside a thin grey border.
//
//     auto banner = MWNewRecordUploadView::create(ui::Rect(15, 15, 290, 56));
//     header->addSubview(banner);
//
// Thread contract: main thread only.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWNewRecordUploadView : public ui::View {
public:
    static constexpr const char* kImageName = "record_save_success.png";
    static constexpr const char* kText = "已保存成功";

    static std::shared_ptr<MWNewRecordUploadView> create(const ui::Rect& frame);
    explicit MWNewRecordUploadView(const ui::Rect& frame);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

private:
    void build();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> textLabel_;
};
