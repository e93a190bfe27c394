#pragma once
// A landscape-only screen laid out on its side, as a full-screen video lays itself out: its blue view is
// landscape and turned a quarter clockwise over the portrait screen. A red corner (100 x 50 points, the
// landscape picture's top left) and a green band (40 points along its foot) mark which way is up.
#include <memory>
#include <numbers>

#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TurnedTestController : public ViewController {
public:
    unsigned supportedInterfaceOrientations() override { return OrientationMaskLandscapeRight; }
    void loadView() override {
        const Rect screen = Screen::main().bounds();
        auto stage = make<View>(Rect(0, 0, screen.height(), screen.width()));
        stage->setBackgroundColor(Color(0, 0, 1, 1));
        stage->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
        stage->setCenter({screen.width() / 2, screen.height() / 2});
        corner = make<View>(Rect(0, 0, 100, 50));
        corner->setBackgroundColor(Color(1, 0, 0, 1));
        stage->addSubview(corner);
        auto band = make<View>(Rect(0, screen.width() - 40, screen.height(), 40));
        band->setBackgroundColor(Color(0, 1, 0, 1));
        stage->addSubview(band);
        setView(stage);
    }
    std::shared_ptr<View> corner;
};

} // namespace ui
