// MWUtilityClass: resource addresses and pictures.
#include "app/foundation/MWResourcePathCode.h"
#include "app/foundation/MWUtilityClass.h"

std::optional<std::string>
MWUtilityClass::getUrlWithDomain(const std::optional<std::string>& domain,
                                 const std::optional<std::string>& encryptionString,
                                 const std::optional<std::string>& resourceId) {
    if (!domain || !encryptionString || !resourceId) {
        return std::nullopt;
    }
    return "http://" + *domain + "/" + MWResourcePathUnscramble(*encryptionString) + "/" + *resourceId;
}
