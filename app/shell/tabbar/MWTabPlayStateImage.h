#pragma once
// The play-state picture shared by the mini player and the middle play item: 0 stopped and 3 paused show
// "t_paused", 1 playing "t_playing", 2 loading the picture "t_loading" turning steadily, an eighth of a turn
// every 0.2 s (layer animation "animation"); any other value changes nothing.
// Main thread only.
#include "platform/ui/ImageView.h"

namespace MWTabPlayStateImage {

inline constexpr const char* kLoadingAnimationKey = "animation";

// Shows `state` on the picture view.
void show(ui::ImageView& imageView, int state);
// Starts the loading picture and its rotation.
void startLoading(ui::ImageView& imageView);

} // namespace MWTabPlayStateImage
