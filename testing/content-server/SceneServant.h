#pragma once
// The content server's scene catalogue for the companion character ("getInteractiveScene" of the story
// servant) and its packages, which are zip archives made at install time into "scenes/" of the data
// folder with the suit packer:
// - kGoodBackground, kGoodAnimation: valid packages, listed with their size and MD5;
// - kWrongMD5: a valid package listed with another package's digest;
// - kWrongSize: a valid package listed with its digest but a size 100 bytes larger;
// - kHostile: a package with an entry that climbs out of its folder, listed with its true digest and size.
// A request asks for one kind (eResType 1 backgrounds, 2 animations) and gets every item of that kind with
// the catalogue stamp (kCatalogueStamp unless a test sets another). A request whose header is not the
// client's (uLC 141) answers return code 1.
//
// Tests steer the answers through shared() until the dispatch is reset (installing resets it): fail with
// a code, change the stamp, or answer their own items. What arrived is kept (kind and stamp per request).
//
// Installing also installs the companion's riddle set (RiddleServant).
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers). The
// state is process-wide: one content server per process steers it.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/protocol/wire/ConfigSceneStructures.h"

namespace content_server {

class ProtocolDispatch;
class ContentServer;

class SceneServant {
public:
    static constexpr int64_t kGoodBackground = 901;
    static constexpr int64_t kGoodAnimation = 902;
    static constexpr int64_t kWrongMD5 = 903;
    static constexpr int64_t kWrongSize = 904;
    static constexpr int64_t kHostile = 905;
    static constexpr uint32_t kCatalogueStamp = 7000;
    // The suit ids inside the good packages.
    static constexpr int32_t kBackgroundSuitID = 60;
    static constexpr int32_t kAnimationSuitID = 61;

    static void install(ProtocolDispatch& dispatch, ContentServer& server);
    static SceneServant& shared();
    // "scenes/<id>.zip", relative to the data folder.
    static std::string packagePath(int64_t id);
    // "images/scene-<id>.png", relative to the data folder: the item's icon in the scene list.
    static std::string iconPath(int64_t id);

    void reset();
    // The next answers carry this return code (0: normal again).
    void setFailCode(int32_t code);
    void setStamp(uint32_t stamp);
    // Answers these items for every kind instead of the catalogue (nothing: the catalogue again).
    void setItems(std::optional<std::vector<SISResource>> items);
    // (eResType, sComm.uStamp) of every request that arrived, in order.
    std::vector<std::pair<int32_t, uint32_t>> received() const;
    // The catalogue as served (addresses rooted at the server).
    std::vector<SISResource> catalogue() const;

private:
    mutable std::mutex mutex_;
    int32_t failCode_ = 0;
    uint32_t stamp_ = kCatalogueStamp;
    std::optional<std::vector<SISResource>> items_;
    std::vector<SISResource> catalogue_;
    std::vector<std::pair<int32_t, uint32_t>> received_;
};

} // namespace content_server
