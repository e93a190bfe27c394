/*
 * Works out where a package's zip belongs from its row and checks the file there, either for
 * presence alone or for size and digest.
 */
#include "app/companion/CDMItem.h"

#include <algorithm>
#include <cctype>

#include "app/foundation/MWMCCommon.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"

namespace {
// The unsigned char parameter matters: tolower is undefined for negative char values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}
} // namespace

std::optional<std::string> CDMItem::savePath() {
    // Tests the raw value because zire_id() reads an unset id as 0, which would give the path of
    // 0.zip.
    if (value("zire_id").isNull()) return std::nullopt;
    return MWUtilityClass::zireZipFolderPath() + "/" + std::to_string(zire_id()) + ".zip";
}

bool CDMItem::isFileInLocal() {
    auto path = savePath();
    return path && core::files::isRegularFile(*path);
}

bool CDMItem::isFileInLocalAndMD5Match() {
    auto path = savePath();
    if (!path || !core::files::isRegularFile(*path)) return false;
    // A size of 0 or less counts as unknown and leaves the decision to the digest.
    if (size() > 0) {
        auto actual = core::files::fileSize(*path);
        if (!actual || *actual != static_cast<uint64_t>(size())) return false;
    }
    auto digest = MWMCCommon::md5WithFilePath(*path);
    return digest && lower(*digest) == lower(md5());
}
