#include "app/library/MWMyPageStoryCell.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"

MWMyPageStoryCell::MWMyPageStoryCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : MWOneBookStorysCell(style, reuseIdentifier) {
    setShowCategoryName(true);
    moreButton()->setAccessibilityLabel(kMenuLabel);
}

void MWMyPageStoryCell::drawCell(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWOneBookStorysCell::drawCell(story);
    if (!story) {
        return;
    }
    const std::string path = MWUtilityClass::fileWithPath(story->storyIDText() + "_storyIcon");
    if (!core::files::isRegularFile(path)) {
        return;
    }
    auto picture = ui::Image::fromFile(path);
    if (!picture) {
        // A damaged file: keep what the network view shows.
        return;
    }
    iconView()->stopLoading();
    iconView()->setImage(picture.value());
}

void MWMyPageStoryCell::setMoreButtonHide(bool hide) {
    moreButton()->setHidden(hide);
}

void MWMyPageStoryCell::pressButton() {
    if (auto d = pressDelegate()) {
        if (story()) {
            d->onePress(story());
        }
        return;
    }
    MWOneBookStorysCell::pressButton();
}
