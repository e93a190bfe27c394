#pragma once
// The account's waiting overlays: a dimmed panel with a text label on the application's window, found
// again by its tag ("登录中" 8990306 while signing in, "保存中" 123462 while saving the profile).
//
// Thread contract: main thread.
#include <string>

class MWAccountProgressOverlay {
public:
    MWAccountProgressOverlay() = delete;
    // Shows the overlay unless one with the tag is already shown.
    static void show(const std::string& text, int tag);
    static void remove(int tag);
    static bool isShown(int tag);
};
