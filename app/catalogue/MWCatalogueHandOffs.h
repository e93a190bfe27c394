#pragma once
// MWCatalogueHandOffs: what the category screens need of neighbouring screens and of the age plans,
// as replaceable functions. The start-up code (or a test) installs them; until then each has the safe
// default stated below, so the category screens work on their own.
//
//   MWCatalogueHandOffs::ageTitleForAgeID() = [](uint32_t id) { return std::string("3-4岁"); };
//
// Thread contract: main thread only; set them before the screens run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}
class MWBook;

class MWCatalogueHandOffs {
public:
    MWCatalogueHandOffs() = delete;

    // Whether the age-plan request is running (default: never).
    static std::function<bool()>& agePlansActionIsActive();
    // Starts the age-plan request, which posts "GetAgeFinishNotification" when it ends (default: posts it
    // at once with an error, so a waiting category request fails instead of waiting for ever).
    static std::function<void()>& startAgePlansAction();
    // The display name of an age plan; empty when the plan is not stored (default: empty).
    static std::function<std::string(uint32_t)>& ageTitleForAgeID();
    // Presents the age chooser modally over the screen (default: nothing).
    static std::function<void(const std::shared_ptr<ui::ViewController>&)>& presentAgeChooser();
    // The album story list screen of an album (default: nothing, the tap only clears the mark).
    static std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWBook>&)>& albumScreen();
};

// Posted by the age-plan request when it ends; user info "kError" on failure.
inline constexpr const char* kMWGetAgeFinishNotification = "GetAgeFinishNotification";
