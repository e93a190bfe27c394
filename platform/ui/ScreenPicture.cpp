/*
 * Recognises a landscape interface from the topmost presented controller's orientation mask and
 * its view's matrix, and redraws a screen picture rotated only when both agree.
 */
#include "platform/ui/ScreenPicture.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

bool interfaceTurned() {
    auto window = Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top) return false;
    while (auto presented = top->presentedViewController())
        top = presented;
    const unsigned mask = top->supportedInterfaceOrientations();
    if ((mask & OrientationMaskPortrait) != 0 || (mask & OrientationMaskLandscapeRight) == 0) return false;
    if (!top->isViewLoaded()) return false;
    const AffineTransform t = top->view()->transform();
    // Only the linear part is compared, within 1e-6: (0, 1, -1, 0) sends the x axis to y and the y
    // axis to -x, a quarter clockwise. The translation may be anything.
    return std::fabs(t.a) < 1e-6 && std::fabs(t.b - 1) < 1e-6 && std::fabs(t.c + 1) < 1e-6 &&
           std::fabs(t.d) < 1e-6;
}

void applyShownTurn(cairo_t* cr) {
    // Together these send (x, y) to (y, width - x): at width 320 the corner (320, 0) lands on (0,
    // 0).
    cairo_translate(cr, 0, Screen::main().bounds().width());
    cairo_rotate(cr, -std::numbers::pi / 2);
}

ImagePtr pictureAsShown(const ImagePtr& screen) {
    if (!screen || !interfaceTurned()) return screen;
    // A quarter turn of whole pixels: every pixel lands on one pixel, nothing is blended.
    const Size size = screen->size();
    return Image::draw(Size{size.height, size.width}, screen->scale(), [&](cairo_t* cr) {
        applyShownTurn(cr);
        screen->drawInRect(cr, Rect(0, 0, size.width, size.height));
    });
}

} // namespace ui
