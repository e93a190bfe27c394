#pragma once
// MWCatalogueHandOffs: what the category screens need of the age plans and of the album screen, as
// replaceable functions, so that tests can stand in for them. Each defaults to the real thing.
//
//   MWCatalogueHandOffs::ageTitleForAgeID() = [](uint32_t id) { return std::string("3-4岁"); };
//
// Thread contract: main thread only; set them before the screens run.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}
class MWBook;
class MWAStory;

class MWCatalogueHandOffs {
public:
    MWCatalogueHandOffs() = delete;

    // Whether the age-plan request is running (MWGetAgesAction::actionIsActive).
    static std::function<bool()>& agePlansActionIsActive();
    // Starts the age-plan request, which posts "GetAgeFinishNotification" when it ends.
    static std::function<void()>& startAgePlansAction();
    // The display name of an age plan; empty when the plan is not stored (MWTab2CommonMethods).
    static std::function<std::string(uint32_t)>& ageTitleForAgeID();
    // Presents the age chooser modally over the screen, in a portrait-only navigation controller.
    static std::function<void(const std::shared_ptr<ui::ViewController>&)>& presentAgeChooser();
    // The album story list screen of an album (MWOneCategoryController).
    static std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWBook>&)>& albumScreen();
    // Plays a story list from one of its stories (MWPlayerHelper::playStories with a story type).
    using PlayStories =
        std::function<void(const std::vector<std::shared_ptr<MWAStory>>&, const std::shared_ptr<MWAStory>&,
                           int32_t, const std::shared_ptr<ui::ViewController>&)>;
    static PlayStories& playStories();
    // Whether the application shell allows an advertising banner on the category tab (the start engine's
    // isCategoryGDT). The root sets it at launch; unset, it answers NO.
    static std::function<bool()>& categoryBannerAllowed();
    // The device's advertising identifier as text, or nothing while advertising tracking is limited. The
    // root sets it at launch (core::AdvertisingIdentifier); unset, it answers nothing.
    static std::function<std::optional<std::string>()>& advertisingIdentifier();
};

// Posted by the age-plan request when it ends; user info "kError" on failure (kGetAgeFinishNotification).
inline constexpr const char* kMWGetAgeFinishNotification = "GetAgeFinishNotification";
