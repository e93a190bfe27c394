#include "app/companion/CDMSuit.h"

#include "platform/store/Predicate.h"

std::shared_ptr<CDMSuit> CDMSuit::suitWithID(int32_t suitID, uint32_t type, int32_t stamp,
                                             const std::string& iconPath, const std::string& iconURL,
                                             const std::vector<int32_t>& objects,
                                             const std::vector<int32_t>& events, int32_t zireID) {
    using store::Key;
    auto request = defaultFetchRequest();
    request.predicate = Key("suit_id") == suitID && Key("suit_type") == static_cast<int64_t>(type);
    request.fetchLimit = 1;
    std::shared_ptr<CDMSuit> suit;
    if (auto found = executeFetchRequest(request); found && !found.value().empty())
        suit = found.value().front();
    if (!suit) {
        suit = createNewObject();
        if (!suit) return nullptr;
        suit->set_suit_id(suitID);
        suit->set_suit_type(static_cast<int32_t>(type));
    }
    suit->set_stamp(stamp);
    suit->set_icon_default_path(iconPath);
    suit->set_icon_url(iconURL);
    suit->set_object_ids(objects);
    suit->set_event_ids(events);
    suit->set_zire_id(zireID);
    return suit;
}

CDMSuit::Objects CDMSuit::suitsWithType(int32_t type) {
    auto request = defaultFetchRequest();
    request.predicate = store::Key("suit_type") == type;
    auto found = executeFetchRequest(request);
    return found ? found.value() : Objects{};
}
