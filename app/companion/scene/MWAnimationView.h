#pragma once
// MWAnimationView: the view of an image object of the companion's scene. It shows one picture at a time,
// stretched over its bounds: the object's resting picture, or the pictures of a sequence played by a
// repeating timer on the clock.
//
//     auto v = ui::make<MWAnimationView>(frame);
//     v->setIp4CutFrame(object->ip4CutFrame());
//     v->setDefaultImagePath(*object->defaultImagePath());
//     v->setImagePaths(event->imagePaths());
//     v->setAnimationDuration(1.2);
//     v->startAnimating();   // a picture every 1.2 / n s; the resting picture one interval after the last
//
// Pictures are loaded with the cut rule of the suits: on a screen that is not 568 points tall, a cut
// rectangle with a positive size crops the picture (2 pixels a point); otherwise the picture is used whole.
// A picture that cannot be loaded leaves the one on screen.
//
// Thread contract: main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWAnimationView : public ui::View {
public:
    explicit MWAnimationView(ui::Rect frame = {});

    // The picture file cut with `cutFrame` (rule above); null when it cannot be loaded.
    static ui::ImagePtr loadCutImage(const std::string& path, const ui::Rect& cutFrame);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::vector<std::string>& imagePaths() const { return imagePaths_; }
    void setImagePaths(std::vector<std::string> paths) { imagePaths_ = std::move(paths); }
    const ui::ImagePtr& defaultImage() const { return defaultImage_; }
    // Stores the resting picture and shows it unless a sequence plays.
    void setDefaultImage(ui::ImagePtr image);
    // The resting picture from a file, cut with ip4CutFrame.
    void setDefaultImagePath(const std::string& path);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    const ui::Rect& ip4CutFrame() const { return ip4CutFrame_; }
    void setIp4CutFrame(const ui::Rect& r) { ip4CutFrame_ = r; }

    // Stops any sequence, starts from the first picture (nothing plays for an empty list).
    void startAnimating();
    // Stops the sequence and shows the resting picture.
    void stopAnimating();
    bool isAnimating() const { return timer_.isValid(); }
    // The path of the picture on screen ("" for the resting picture or none).
    const std::string& shownPath() const { return shownPath_; }

private:
    void onTick();
    void showImage(const ui::ImagePtr& image);

    std::shared_ptr<ui::ImageView> imageView_;
    std::vector<std::string> imagePaths_;
    ui::ImagePtr defaultImage_;
    double animationDuration_ = 0;
    ui::Rect ip4CutFrame_;
    int32_t index_ = 0;
    std::string shownPath_;
    core::Timer timer_;
};
