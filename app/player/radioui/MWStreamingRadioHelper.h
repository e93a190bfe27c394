#pragma once
// MWStreamingRadioHelper: the live radio's drawn programme pictures, 580 × 380 points: the character
// ("default_what") on the left and one or two lines of text on the right, over the radio's warm ground.
//
//     pictureView->setDefaultImage(MWStreamingRadioHelper::loadImage());   // while a programme loads
//     pictureView->setDefaultImage(MWStreamingRadioHelper::noColum());     // nothing on air
//
// The three pictures are drawn once and then shared, so a screen can tell which one it shows by comparing
// pointers. Thread contract: main thread only.
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

class MWStreamingRadioHelper {
public:
    MWStreamingRadioHelper() = delete;

    // "正在加载，请稍后".
    static ui::ImagePtr loadImage();
    // "出错了～" / "稍后再来试下吧".
    static ui::ImagePtr errorImage();
    // The resting picture: "豆豆正在休息," / "没有节目播放".
    static ui::ImagePtr noColum();
    // No picture (null).
    static ui::ImagePtr noImage();

    // A new picture with one line of text, or with two.
    static ui::ImagePtr storyDefaultPictureImageWithName(const std::string& name);
    static ui::ImagePtr storyDefaultPictureImageWithName(const std::string& name, const std::string& name2);

    static constexpr ui::Size kPictureSize{580, 380};
};
