#include "app/shell/tabbar/MWTabPlayStateImage.h"

#include <numbers>

#include "platform/ui/Animation.h"

namespace MWTabPlayStateImage {

void startLoading(ui::ImageView& imageView) {
    imageView.setImageNamed("t_loading");
    // An eighth of a turn every 0.2 s, each step starting where the last one ended.
    ui::BasicAnimation turn("transform.rotation.z");
    turn.setFromValue(0.0);
    turn.setToValue(std::numbers::pi / 4);
    turn.setDuration(0.2);
    turn.setCumulative(true);
    turn.setRepeatCount(999999);
    turn.setTimingFunction(ui::TimingFunction::Linear);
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
