#include "app/catalogue/MWCatalogueHandOffs.h"

#include "platform/core/NotificationCenter.h"

std::function<bool()>& MWCatalogueHandOffs::agePlansActionIsActive() {
    static auto* f = new std::function<bool()>([] { return false; });
    return *f;
}

std::function<void()>& MWCatalogueHandOffs::startAgePlansAction() {
    static auto* f = new std::function<void()>([] {
        core::NotificationCenter::defaultCenter().post(
            kMWGetAgeFinishNotification, nullptr,
            core::Json{{"kError", {{"domain", "com.garrow.service"}, {"code", -1}}}});
    });
    return *f;
}

std::function<std::string(uint32_t)>& MWCatalogueHandOffs::ageTitleForAgeID() {
    static auto* f = new std::function<std::string(uint32_t)>([](uint32_t) { return std::string(); });
    return *f;
}

std::function<void(const std::shared_ptr<ui::ViewController>&)>& MWCatalogueHandOffs::presentAgeChooser() {
    static auto* f = new std::function<void(const std::shared_ptr<ui::ViewController>&)>(
        [](const std::shared_ptr<ui::ViewController>&) {});
    return *f;
}

std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWBook>&)>&
MWCatalogueHandOffs::albumScreen() {
    static auto* f = new std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWBook>&)>(
        [](const std::shared_ptr<MWBook>&) { return std::shared_ptr<ui::ViewController>(); });
    return *f;
}
