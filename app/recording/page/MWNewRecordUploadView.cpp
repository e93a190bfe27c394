/*
 * Builds a view showing a picture beside a label, where create constructs the view and then runs
 * build, which places both children from the frame's size at that moment.
 */
#include "app/recording/page/MWNewRecordUploadView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {
constexpr double kImageSide = 28;
constexpr double kGap = 8;
} // namespace

std::shared_ptr<MWNewRecordUploadView> MWNewRecordUploadView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWNewRecordUploadView>(frame);
    view->build();
    return view;
}

MWNewRecordUploadView::MWNewRecordUploadView(const ui::Rect& frame) : ui::View(frame) {}

void MWNewRecordUploadView::build() {
    setBackgroundColor(ui::Color::whiteColor());
    layer().setBorderWidth(0.5);
    layer().setBorderColor(ui::Color::rgb(200, 200, 200));

    const ui::Font font = ui::Font::boldSystem(17);
    const double textWidth = font.widthOfText(kText) + 2;
    // Picture, gap and text are centred as one block: in a view 290 wide with textWidth 90, left
    // is (290 - 28 - 8 - 90) / 2 = 82, and the text starts at 82 + 28 + 8 = 118.
    const double left = (bounds().width() - kImageSide - kGap - textWidth) / 2;
    const double middle = bounds().height() / 2;

    imageView_ =
        std::make_shared<ui::ImageView>(ui::Rect(left, middle - kImageSide / 2, kImageSide, kImageSide));
    imageView_->setImageNamed(kImageName);
    addSubview(imageView_);

    textLabel_ = std::make_shared<ui::Label>(ui::Rect(left + kImageSide + kGap, middle - 12, textWidth, 24));
    textLabel_->setText(kText);
    textLabel_->setFont(font);
    textLabel_->setTextColor(ui::Color::rgb(76, 140, 43));
    addSubview(textLabel_);
}
