#include "app/shell/tabbar/MWTabPlayStateImage.h"

#include <numbers>

#include "platform/ui/Animation.h"

namespace MWTabPlayStateImage {

void startLoading(ui::ImageView& imageView) {
    imageView.setImageNamed("t_loading");
    ui::BasicAnimation turn("transform");
    turn.setToValue(ui::Transform3D::rotation(std::numbers::pi / 4, 0, 0, 1));
    turn.setDuration(0.2);
    turn.setRepeatCount(999999);
    imageView.layer().addAnimation(turn, kLoadingAnimationKey);
}

void show(ui::ImageView& imageView, int state) {
    switch (state) {
    case 0:
    case 3:
        imageView.layer().removeAllAnimations();
        imageView.setImageNamed("t_paused");
        break;
    case 1:
        imageView.layer().removeAllAnimations();
        imageView.setImageNamed("t_playing");
        break;
    case 2:
        startLoading(imageView);
        break;
    default:
        break;
    }
}

} // namespace MWTabPlayStateImage
