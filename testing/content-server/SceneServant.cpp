/*
 * Writes a fixed set of zip packages into the data folder, builds a catalogue from the files as
 * they lie on disk, and answers scene requests from it. Installing comes first: it resets the
 * process-wide servant, fills the catalogue and registers the request handler, which refers to the
 * server and so needs it to outlive the registration. The setters and the handler share one mutex,
 * so each request sees a consistent fail code, stamp and item list.
 */
#include "testing/content-server/SceneServant.h"

#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/CoverArt.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/RiddleServant.h"
#include "tools/suitgen/SuitPackage.h"

namespace content_server {

namespace {

// The last two fields alter only what the catalogue says about the archive, not the archive
// itself, so a valid zip can be listed with a digest or size that does not match it.
struct Package {
    int64_t id;
    int32_t type;
    const char* title;
    const char* desc; // the one line the scene list shows under the title
    std::vector<suitpack::ZipEntry> entries;
    std::string listedMD5; // empty: the file's own
    int64_t sizeDelta = 0; // added to the listed size
};

std::vector<Package> drawScenePackages() {
    std::vector<Package> out;
    out.push_back({SceneServant::kGoodBackground,
                   1,
                   "海边",
                   "浪花一朵朵，一起去海边玩啦",
                   suitpack::sizedSuit(SceneServant::kBackgroundSuitID, 1, 601, 24 << 10),
                   {},
                   0});
    out.push_back({SceneServant::kGoodAnimation,
                   2,
                   "落叶",
                   "秋天到了，树叶飘呀飘",
                   suitpack::sizedSuit(SceneServant::kAnimationSuitID, 2, 20611, 12 << 10),
                   {},
                   0});
    // Thirty-two characters is the length of a real MD5 in hex, so the listing looks well formed
    // and only a comparison with the file's bytes shows the difference.
    out.push_back({SceneServant::kWrongMD5, 1, "雪山", "白白的雪山，一起堆雪人",
                   suitpack::sizedSuit(62, 1, 621, 8 << 10), std::string(32, 'f'), 0});
    out.push_back({SceneServant::kWrongSize,
                   1,
                   "沙漠",
                   "金色的沙漠里有骆驼",
                   suitpack::sizedSuit(63, 1, 631, 8 << 10),
                   {},
                   100});
    // The extra entry is added before the zip is written, so the listed size and digest match the
    // file and only the entry's name can give it away.
    auto hostile = suitpack::sizedSuit(64, 1, 641, 4 << 10);
    hostile.push_back({"../../escaped.png", "not for you"});
    out.push_back({SceneServant::kHostile, 1, "城堡", "高高的城堡住着小公主", std::move(hostile), {}, 0});
    return out;
}

// Drawn once a process: every reset of the dispatch writes the same packages again, and drawing their
// pictures costs far more than writing them.
const std::vector<Package>& scenePackages() {
    static const std::vector<Package> packages = drawScenePackages();
    return packages;
}

} // namespace

// The servant is never deleted, so a handler still running at process exit does not meet a
// destroyed mutex.
SceneServant& SceneServant::shared() {
    static auto* servant = new SceneServant;
    return *servant;
}

std::string SceneServant::packagePath(int64_t id) {
    return "scenes/" + std::to_string(id) + ".zip";
}

std::string SceneServant::iconPath(int64_t id) {
    return "images/scene-" + std::to_string(id) + ".png";
}

// The catalogue is left as it is; install replaces it after calling this.
void SceneServant::reset() {
    std::lock_guard lock(mutex_);
    failCode_ = 0;
    stamp_ = kCatalogueStamp;
    items_.reset();
    received_.clear();
}

void SceneServant::setFailCode(int32_t code) {
    std::lock_guard lock(mutex_);
    failCode_ = code;
}

void SceneServant::setStamp(uint32_t stamp) {
    std::lock_guard lock(mutex_);
    stamp_ = stamp;
}

// An empty vector is not the same as nothing: it answers an empty list, while nullopt brings the
// catalogue back.
void SceneServant::setItems(std::optional<std::vector<SISResource>> items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
}

std::vector<std::pair<int32_t, uint32_t>> SceneServant::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<SISResource> SceneServant::catalogue() const {
    std::lock_guard lock(mutex_);
    return catalogue_;
}

void SceneServant::install(ProtocolDispatch& dispatch, ContentServer& server) {
    SceneServant& servant = shared();
    servant.reset();
    const std::string base = server.baseUrl() + "/";
    std::vector<SISResource> catalogue;
    // Item stamps count up from 100. A package that cannot be written is skipped before the
    // increment, so the listed stamps have no gaps.
    uint32_t stamp = 100;
    for (const auto& p : scenePackages()) {
        const std::string path = (server.dataDir() / packagePath(p.id)).string();
        core::files::createFolders((server.dataDir() / "scenes").string());
        if (auto st = suitpack::writeZip(path, p.entries); !st) {
            LOG_ERROR("SceneServant", "cannot make " << path << ": " << st.error().describe());
            continue;
        }
        const auto bytes = core::files::readAll(path).value_or("");
        SISResource r;
        r.lID = p.id;
        // The sum is signed 64-bit until the final cast: a file of 9000 bytes with a delta of 100
        // is listed as 9100.
        r.uSize = static_cast<uint32_t>(static_cast<int64_t>(bytes.size()) + p.sizeDelta);
        r.sMD5 = p.listedMD5.empty() ? core::digest::md5Hex(bytes) : p.listedMD5;
        r.sUrl = base + packagePath(p.id);
        r.sIconUrl = base + iconPath(p.id);
        // The list's icon, drawn once into the data folder (the same id and title give the same picture).
        const auto icon = server.dataDir() / iconPath(p.id);
        // An icon that cannot be drawn is only logged, and its item is still listed.
        if (!core::files::exists(icon.string())) {
            core::files::createFolders(icon.parent_path().string());
            if (auto st = CoverArt::draw(icon.string(), 98, 98, static_cast<uint32_t>(p.id), p.title,
                                         CoverArt::Style::Cover);
                !st) {
                LOG_ERROR("SceneServant", "cannot draw " << icon.string() << ": " << st.error().describe());
            }
        }
        r.sTitile = p.title;
        r.sDesc = p.desc;
        r.uStamp = stamp++;
        r.eType = p.type;
        catalogue.push_back(std::move(r));
    }
    {
        // The slow file work above runs without the lock; only this copy needs it.
        std::lock_guard lock(servant.mutex_);
        servant.catalogue_ = catalogue;
    }

    // The program may build the catalogue before its port is bound: addresses made with another base
    // are answered with the one the server has now.
    dispatch.handleWup("story", "getInteractiveScene", [&servant, &server, base](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SISRequest>("req");
        // A request refused here is not recorded in received_.
        if (!request || request->sComm.uLC != kStoryClientCode) return WupReply{1, "rsp", nullptr};
        std::lock_guard lock(servant.mutex_);
        // Recorded before the fail code is looked at, so requests answered with a failure count as
        // received too.
        servant.received_.emplace_back(request->eResType, request->sComm.uStamp);
        if (servant.failCode_ != 0) return WupReply{servant.failCode_, "rsp", nullptr};
        auto rsp = std::make_shared<SISResponse>();
        rsp->uStamp = servant.stamp_;
        const auto& source = servant.items_ ? *servant.items_ : servant.catalogue_;
        const std::string now = server.baseUrl() + "/";
        // Only the leading base is replaced, so the path is kept; an address that starts with
        // anything else, as a test's own items may, passes unchanged.
        auto rebased = [&](std::string url) {
            return url.rfind(base, 0) == 0 ? now + url.substr(base.size()) : url;
        };
        // Each item is copied, so rewriting its addresses leaves the stored list untouched.
        for (auto r : source) {
            // A test's own items skip the kind filter. From the full catalogue, kind 1 gives four
            // items and kind 2 gives one.
            if (!servant.items_ && r.eType != request->eResType) continue;
            r.sUrl = rebased(r.sUrl);
            r.sIconUrl = rebased(r.sIconUrl);
            rsp->vRES.push_back(std::move(r));
        }
        rsp->uTotal = static_cast<uint32_t>(rsp->vRES.size());
        return WupReply{0, "rsp", rsp};
    });

    // The companion's riddle set beside its scenes.
    RiddleServant::install(server);
}

} // namespace content_server
