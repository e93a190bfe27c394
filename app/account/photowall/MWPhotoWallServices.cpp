/*
 * Builds the envelope for the photo wall's calls: theCID() comes from the concrete service, and
 * the login values are read anew on each call.
 */
#include "app/account/photowall/MWPhotoWallServices.h"

#include <charconv>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/Screen.h"

namespace {
int64_t photoWallUserNumber(const std::optional<std::string>& text) {
    if (!text) return 0;
    int64_t value = 0;
    // The whole text must be a number that fits: "123" gives 123, while "12a", an empty text or an
    // overflowing number gives 0. Testing ptr against the end is what rejects "12a".
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && ptr == text->data() + text->size() ? value : 0;
}
} // namespace

core::Json MWPhotoWallBaseService::requestHeader() {
    return core::Json{{"cid", theCID()},
                      {"lc", kMWClientLC},
                      {"device", MWUtilityClass::cfUUIDfromKeyChain()},
                      {"user", photoWallUserNumber(MWAccountCommonMethod::tencentGarrowUser())},
                      {"openid", MWAccountCommonMethod::tencentOpenID().value_or("")},
                      {"ticket", MWAccountCommonMethod::tencentAccessToken().value_or("")},
                      {"api_version", 3},
                      {"definition", MWNewMCBaseService::definitionForScale(ui::Screen::main().scale())},
                      {"stamp", 0}};
}
