#pragma once
// The account's waiting overlays: a busy panel (a large spinner over a text) on an opaque dark box, over a
// cover that dims the whole application window and takes its touches, found again by its tag ("登录中"
// 8990306 while signing in, "保存中" 123462 while saving the profile). makePanel() gives the same box alone,
// for a screen that shows it over its own view.
//
// Thread contract: main thread.
#include <memory>
#include <string>

#include "platform/ui/View.h"

class MWAccountProgressOverlay {
public:
    static constexpr double kPanelWidth = 120;
    static constexpr double kPanelHeight = 100;

    MWAccountProgressOverlay() = delete;
    // Shows the overlay unless one with the tag is already shown.
    static void show(const std::string& text, int tag);
    static void remove(int tag);
    static bool isShown(int tag);
    // The busy box, kPanelWidth x kPanelHeight at (0, 0): a spinning large indicator and the text, both
    // inside it; its only label is the last subview.
    static std::shared_ptr<ui::View> makePanel(const std::string& text);
};
