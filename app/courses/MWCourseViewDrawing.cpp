/*
 * Supplies the spinner's animation and a two-step picture lookup in the shared image cache.
 */
#include "app/courses/MWCourseViewDrawing.h"

#include "app/protocol/MWNetImageView.h"

namespace mwcourse_view {

ui::BasicAnimation spinAnimation() {
    ui::BasicAnimation rotation("transform.rotation.z");
    rotation.setFromValue(0.0);
    // 2π radians: the turn ends at the angle it began with, so the repeats join without a jump.
    rotation.setToValue(6.2831855);
    rotation.setDuration(1.0);
    rotation.setRepeatCount(ui::Animation::kRepeatForever);
    return rotation;
}

ui::ImagePtr cachedBundleImage(const std::string& url) {
    auto cache = MWNetImageView::sharedImageCache();
    auto image = cache->imageForURL<ui::Image>(url);
    if (!image && cache->hasImageForURL(url, true)) {
        image = cache->imageForURL<ui::Image>(url);
    }
    return image;
}

} // namespace mwcourse_view
