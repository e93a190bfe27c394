/*
 * Does all its work in the constructor: one answer from the splash manager decides the picture,
 * the display time and the id together, then the layers are stacked back to front.
 */
#include "app/shell/MWSplashView.h"

#include "app/shell/MWSplashManager.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

MWSplashView::MWSplashView(bool withCover) : ui::View(ui::Screen::main().bounds()) {
    setTag(kMWSplashViewTag);
    setUserInteractionEnabled(true);
    setBackgroundColor(ui::Color::clear());

    auto manager = MWSplashManager::sharedInstance();
    auto picture = manager->getSplashImage();
    bool named = false;
    if (picture) {
        showTime_ = manager->showTime();
        splashID_ = manager->splashID();
    } else {
        // splashID_ keeps its initial 0 here, so the launch picture carries no id taken from the
        // manager.
        bIsDefaultSplash_ = true;
        showTime_ = 4;
        named = true;
    }

    imageView_ = std::make_shared<ui::ImageView>(bounds());
    imageView_->setBackgroundColor(ui::Color::black());
    imageView_->setAlpha(0);
    pictureView_ = std::make_shared<ui::ImageView>(bounds());
    pictureView_->setContentMode(ui::ContentMode::Center);
    if (named) {
        pictureView_->setImageNamed("Default.png");
    } else {
        pictureView_->setImage(picture);
    }
    imageView_->addSubview(pictureView_);
    addSubview(imageView_);

    // Without the cover guoduImageView_ stays null, so users of its accessor must check it.
    if (withCover) {
        guoduImageView_ = std::make_shared<ui::ImageView>(bounds());
        guoduImageView_->setImageNamed("Default.png");
        addSubview(guoduImageView_);
    }
}
