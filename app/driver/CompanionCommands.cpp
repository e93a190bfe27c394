#include "app/driver/CompanionCommands.h"

#include <memory>
#include <sstream>

#include "app/companion/CDMItemHelper.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWSceneData.h"
#include "app/companion/MWSceneUpdateAction.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"

namespace {

using Items = std::vector<std::shared_ptr<MWSceneData>>;

constexpr double kWaitSeconds = 30;

std::pair<std::string, std::string> firstWord(const std::string& text) {
    std::istringstream in(text);
    std::string word, rest;
    in >> word;
    std::getline(in >> std::ws, rest);
    return {word, rest};
}

class CatalogueWaiter : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error&) override { ++answers; }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData&) override { ++answers; }
    int answers = 0;
};

// Loads both kinds of the catalogue when the download manager holds none.
bool ensureCatalogue() {
    auto manager = MWAnimationDownloadManager::shared();
    if (!manager->backgrounds().empty() || !manager->animations().empty()) return true;
    auto waiter = std::make_shared<CatalogueWaiter>();
    std::vector<std::shared_ptr<MWSceneUpdateAction>> actions;
    for (int32_t kind : {2, 1}) {
        auto action = std::make_shared<MWSceneUpdateAction>(0, kind, 0);
        action->setActionDelegate(waiter);
        action->start();
        actions.push_back(action);
    }
    return CommandMode::waitFor([&] { return waiter->answers == 2; }, kWaitSeconds);
}

std::shared_ptr<MWSceneData> findItem(uint32_t id) {
    auto manager = MWAnimationDownloadManager::shared();
    for (const Items* list : {&manager->backgrounds(), &manager->animations()})
        for (const auto& item : *list)
            if (item->fileId == id) return item;
    return nullptr;
}

class DownloadWaiter : public MWAnimationDownloadManagerDelegate {
public:
    void downloadProgress(const std::shared_ptr<MWSceneData>&) override {}
    void downloadFinish(const std::shared_ptr<MWSceneData>&) override { result = 1; }
    void downloadFailed(const std::shared_ptr<MWSceneData>&) override { result = 0; }
    int result = -1;
};

CommandMode::Reply listSuits(std::ostream& out) {
    const auto current = MWUserDefaults::currentSuitID();
    out << "suits:";
    if (auto all = CDMSuit::findAllSortByKey("suit_id", true))
        for (const auto& s : all.value())
            out << " " << s->suit_id() << (s->suit_type() == CDMSuit::kBackground ? "/bg" : "/anim")
                << (s->zire_id() ? "@" + std::to_string(s->zire_id()) : "")
                << (s->suit_type() == CDMSuit::kBackground && s->suit_id() == current ? "*" : "");
    out << "\n";
    if (!ensureCatalogue()) return {false, "suits list: the catalogue did not answer"};
    auto manager = MWAnimationDownloadManager::shared();
    for (const Items* list : {&manager->backgrounds(), &manager->animations()})
        for (const auto& item : *list)
            out << "scene " << item->fileId << " " << (item->type == 1 ? "background" : "animation") << " \""
                << core::escapeControlCharacters(item->title) << "\"" << (item->isInLocal ? " installed" : "")
                << (item->needUpdate ? " update" : "") << (item->isInDownloading ? " downloading" : "")
                << "\n";
    return {};
}

} // namespace

CommandMode::Reply suitsCommand(const std::string& args, std::ostream& out) {
    auto [verb, arg] = firstWord(args);
    if (verb == "list") return listSuits(out);
    if (verb != "download" && verb != "delete") return {false, "suits: list, download ID or delete ID"};
    auto id = CommandMode::parseIndex(arg, UINT32_MAX);
    if (!id) return {false, "suits " + verb + ": " + id.error().message};
    if (!ensureCatalogue()) return {false, "suits " + verb + ": the catalogue did not answer"};
    auto item = findItem(*id);
    if (!item) return {false, "suits " + verb + ": no catalogue item " + arg};
    auto manager = MWAnimationDownloadManager::shared();

    if (verb == "download") {
        auto waiter = std::make_shared<DownloadWaiter>();
        auto previous = manager->delegate();
        manager->setDelegate(waiter);
        item->isInDownloading = true;
        manager->addOneRequestToQueue(item);
        const bool ended = CommandMode::waitFor([&] { return waiter->result >= 0; }, kWaitSeconds);
        manager->setDelegate(previous);
        if (!ended) return {false, "suits download: no answer in time"};
        if (waiter->result == 0) return {false, "suits download: package " + arg + " was refused"};
        CommandMode::pump(0.2); // the scene reload that follows an install
        out << "installed " << arg << "\n";
        return {};
    }

    if (!item->isInLocal) return {false, "suits delete: item " + arg + " is not installed"};
    // The answer is the uninstall's own: "deleted" only when the suit's rows (and so its files) are gone.
    auto outcome = std::make_shared<int>(-1);
    CDMItemHelper::deleteLocalSceneItems(item->type, {static_cast<int64_t>(item->fileId)},
                                         [outcome](bool removed) { *outcome = removed ? 1 : 0; });
    if (!CommandMode::waitFor([&] { return *outcome >= 0; }, kWaitSeconds))
        return {false, "suits delete: no answer in time"};
    if (*outcome == 0) return {false, "suits delete: the suit of item " + arg + " could not be removed"};
    item->isInLocal = false;
    item->needUpdate = false;
    manager->updateData(*item);
    out << "deleted " << arg << "\n";
    return {};
}
