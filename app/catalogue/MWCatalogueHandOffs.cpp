#include "app/catalogue/MWCatalogueHandOffs.h"

#include "app/catalogue/MWAgeSelectViewController.h"
#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWGetAgesAction.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/player/MWPlayerHelper.h"

std::function<bool()>& MWCatalogueHandOffs::agePlansActionIsActive() {
    static auto* f = new std::function<bool()>([] { return MWGetAgesAction::actionIsActive(); });
    return *f;
}

std::function<void()>& MWCatalogueHandOffs::startAgePlansAction() {
    static auto* f = new std::function<void()>([] { MWGetAgesAction::instance()->start(); });
    return *f;
}

std::function<std::string(uint32_t)>& MWCatalogueHandOffs::ageTitleForAgeID() {
    static auto* f = new std::function<std::string(uint32_t)>(
        [](uint32_t id) { return MWTab2CommonMethods::ageTitleForAgeID(static_cast<int32_t>(id)); });
    return *f;
}

std::function<void(const std::shared_ptr<ui::ViewController>&)>& MWCatalogueHandOffs::presentAgeChooser() {
    static auto* f = new std::function<void(const std::shared_ptr<ui::ViewController>&)>(
        [](const std::shared_ptr<ui::ViewController>& over) {
            if (over) {
                over->presentViewController(
                    MWShareNavigationController::create(std::make_shared<MWAgeSelectViewController>()), true);
            }
        });
    return *f;
}

std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWBook>&)>&
MWCatalogueHandOffs::albumScreen() {
    static auto* f = new std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWBook>&)>(
        [](const std::shared_ptr<MWBook>& book) -> std::shared_ptr<ui::ViewController> {
            return book ? MWOneCategoryController::initWithBook(book) : nullptr;
        });
    return *f;
}

MWCatalogueHandOffs::PlayStories& MWCatalogueHandOffs::playStories() {
    static auto* f = new PlayStories([](const std::vector<std::shared_ptr<MWAStory>>& list,
                                        const std::shared_ptr<MWAStory>& current, int32_t storyType,
                                        const std::shared_ptr<ui::ViewController>& controller) {
        MWPlayerHelper::playStories(list, current, storyType, controller);
    });
    return *f;
}

std::function<bool()>& MWCatalogueHandOffs::categoryBannerAllowed() {
    static auto* f = new std::function<bool()>([] { return false; });
    return *f;
}

std::function<std::optional<std::string>()>& MWCatalogueHandOffs::advertisingIdentifier() {
    static auto* f = new std::function<std::optional<std::string>()>([] { return std::nullopt; });
    return *f;
}
