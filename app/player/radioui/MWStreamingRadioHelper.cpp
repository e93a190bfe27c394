/*
 * Renders the radio's placeholder pictures by composing a temporary view and capturing it as an
 * image. The naming functions pass their text and line positions to one drawing routine and get a
 * new image on each call. The fixed messages go through the same path, but each keeps its result
 * in its own static slot, so later calls return the same pointer.
 */
#include "app/player/radioui/MWStreamingRadioHelper.h"

#include <initializer_list>
#include <memory>
#include <utility>

#include "app/foundation/MWViewCategories.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace {

// The label spans x from 280 to 570 in a picture 580 wide. It overlaps the character's frame,
// which ends at 298, by 18 points, so its background has to stay clear.
std::shared_ptr<ui::Label> radioPictureLabel(double y, const std::string& text) {
    auto label = std::make_shared<ui::Label>(ui::Rect(280, y, 290, 40));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::system(30));
    label->setTextColor(ui::Color::rgb(99, 98, 96));
    label->setText(text);
    return label;
}

ui::ImagePtr drawRadioPicture(std::initializer_list<std::pair<double, std::string>> lines) {
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, MWStreamingRadioHelper::kPictureSize.width,
                                                    MWStreamingRadioHelper::kPictureSize.height));
    view->setBackgroundColor(ui::Color::rgb(247, 245, 241));
    auto character = std::make_shared<ui::ImageView>(ui::Rect(0, 91, 298, 194));
    character->setImageNamed("default_what");
    view->addSubview(character);
    // The labels are added after the character and so lie above it where the frames overlap.
    for (const auto& [y, text] : lines)
        view->addSubview(radioPictureLabel(y, text));
    return MWViewCategories::screenImage(*view);
}

// Drawn on first use, then shared for the run.
ui::ImagePtr drawnOnce(ui::ImagePtr& slot, ui::ImagePtr (*draw)()) {
    // A null slot means not drawn yet. Nothing locks it, which is why callers must stay on the
    // main thread.
    if (!slot) slot = draw();
    return slot;
}

} // namespace

ui::ImagePtr MWStreamingRadioHelper::storyDefaultPictureImageWithName(const std::string& name) {
    STORYAPP_DCHECK_MAIN_THREAD();
    return drawRadioPicture({{170, name}});
}

ui::ImagePtr MWStreamingRadioHelper::storyDefaultPictureImageWithName(const std::string& name,
                                                                      const std::string& name2) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The lines take up 131 to 171 and 193 to 233, which leaves a gap of 22 points around nearly
    // the same middle as the single line at 170.
    return drawRadioPicture({{131, name}, {193, name2}});
}

ui::ImagePtr MWStreamingRadioHelper::loadImage() {
    // The slot is allocated once and not deleted, so no destructor releases the image while the
    // program exits.
    static ui::ImagePtr* image = new ui::ImagePtr();
    return drawnOnce(*image, [] { return storyDefaultPictureImageWithName("正在加载，请稍后"); });
}

ui::ImagePtr MWStreamingRadioHelper::errorImage() {
    static ui::ImagePtr* image = new ui::ImagePtr();
    return drawnOnce(*image, [] { return storyDefaultPictureImageWithName("出错了～", "稍后再来试下吧"); });
}

ui::ImagePtr MWStreamingRadioHelper::noColum() {
    static ui::ImagePtr* image = new ui::ImagePtr();
    return drawnOnce(*image,
                     [] { return storyDefaultPictureImageWithName("豆豆正在休息,", "没有节目播放"); });
}

ui::ImagePtr MWStreamingRadioHelper::noImage() {
    return nullptr;
}
