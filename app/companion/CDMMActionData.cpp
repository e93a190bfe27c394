/*
 * Keeps animation rows in the store and turns them into picture paths that can be shown. Built-in
 * rows are seeded from a table in code, while server rows depend on a zip on disk whose MD5
 * decides whether they are offered. Unpacking a zip copies its info list into the row, and the
 * path lookup later joins the row's names to a folder chosen by type. All server zips and their
 * pictures share one folder, so each info list has to be read right after its own unpack. A
 * separate single row holds the version stamps and a fix flag.
 */
#include "app/companion/CDMMActionData.h"

#include <algorithm>
#include <filesystem>

#include "app/companion/MWZipUnpacker.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Config.h"
#include "platform/core/Digest.h"
#include "platform/core/JsonParse.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Random.h"

namespace {

using Actions = std::vector<std::shared_ptr<CDMMActionData>>;

// A failed fetch comes back as an empty list, so callers cannot tell it from a query that matched
// nothing.
Actions fetch(std::optional<store::Predicate> predicate) {
    store::FetchRequest request(CDMMActionData::kEntityName);
    request.predicate = std::move(predicate);
    auto found = CDMMActionData::executeFetchRequest(request);
    if (!found) return {};
    return *found;
}

store::Predicate compareID(store::Predicate::Op op, int64_t value) {
    return store::Predicate::compare("theID", op, {store::Value(value)});
}

std::string lowered(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void repeat(std::vector<std::string>& out, const std::string& stem, int times) {
    for (int i = 0; i < times; ++i)
        out.push_back(stem);
}

// Both ends are included: prefix "candy" from 8 to 14 adds seven stems. Nothing is added when from
// is greater than to.
void range(std::vector<std::string>& out, const std::string& prefix, int from, int to) {
    for (int i = from; i <= to; ++i)
        out.push_back(prefix + std::to_string(i));
}

// Two stems taking turns, each shown twice: a twice, b twice, a twice, b twice, a twice.
void alternateTwice(std::vector<std::string>& out, const std::string& a, const std::string& b) {
    // Five rounds of two give ten entries, six of a and four of b, so the run starts and ends on
    // a.
    for (int i = 0; i < 5; ++i)
        repeat(out, i % 2 == 0 ? a : b, 2);
}

// Stems lack the "zirudazi_" prefix and the ".png" ending, which init() adds. The ids are
// negative, which keeps these rows out of allServerActions().
struct BuiltIn {
    int32_t id;
    int32_t position;
    int64_t duration;
    std::vector<std::string> stems;
};

std::vector<BuiltIn> builtIns() {
    std::vector<std::string> welcome{"welcome2", "welcome3", "welcome4"};
    alternateTwice(welcome, "welcome5-7-9", "welcome6-8");
    welcome.insert(welcome.end(), {"welcome10", "normal", "welcome12", "welcome13", "welcome14"});
    alternateTwice(welcome, "welcome15-17-19", "welcome16-18");
    welcome.insert(welcome.end(),
                   {"welcome20", "normal", "welcome22-26", "welcome23-25-27", "welcome24-28",
                    "welcome23-25-27", "welcome22-26", "welcome23-25-27", "welcome24-28", "normal"});
    // Nine turns start and end on the even stem: five times "welcome30-32-34" and four times
    // "welcome31-33". They bring the welcome sequence to 3 + 10 + 5 + 10 + 10 + 9 = 47 pictures.
    for (int i = 0; i < 9; ++i)
        welcome.push_back(i % 2 == 0 ? "welcome30-32-34" : "welcome31-33");

    std::vector<std::string> headphones;
    range(headphones, "daierji", 1, 7);
    // The numbers in a stem are the places, counted from 1, where it lands in the sequence. After
    // the seven single pictures, "daierji8-12-16-20" becomes entries 8, 12, 16 and 20, so changing
    // the order or the loop count breaks that match.
    for (int i = 0; i < 4; ++i)
        headphones.insert(headphones.end(), {"daierji8-12-16-20", "daierji9-13-17-21", "daierji10-14-18-22",
                                             "daierji11-15-19-23"});

    std::vector<std::string> dragonfly;
    range(dragonfly, "zhuqingting", 1, 30);

    std::vector<std::string> candy{"candy2-4-6", "candy3-5",   "candy2-4-6",
                                   "candy3-5",   "candy2-4-6", "candy7-36"};
    range(candy, "candy", 8, 14);
    repeat(candy, "candy15-23", 3);
    repeat(candy, "candy16-18-20-22", 4);
    repeat(candy, "candy19", 4);
    repeat(candy, "candy16-18-20-22", 4);
    repeat(candy, "candy17-21", 4);
    range(candy, "candy", 24, 30);
    candy.push_back("candy31-33");
    repeat(candy, "candy32-34", 2);
    repeat(candy, "candy31-33", 2);
    repeat(candy, "candy32-34", 2);
    repeat(candy, "candy35", 2);
    candy.push_back("candy7-36");

    std::vector<std::string> dance{"titawu1"};
    for (const char* group :
         {"titawu2-5-8-11-14", "titawu3-6-9-12", "titawu4-10", "titawu2-5-8-11-14", "titawu3-6-9-12",
          "titawu7-13", "titawu2-5-8-11-14", "titawu3-6-9-12", "titawu4-10", "titawu2-5-8-11-14",
          "titawu3-6-9-12", "titawu7-13", "titawu2-5-8-11-14"})
        dance.push_back(group);

    return {
        {-1, CDMMActionData::kNone, 7809, welcome}, {-2, CDMMActionData::kHead, 4000, headphones},
        {-3, CDMMActionData::kNone, 500, {"eye1"}}, {-4, CDMMActionData::kBraid, 3000, dragonfly},
        {-5, CDMMActionData::kBelly, 8000, candy},  {-6, CDMMActionData::kLeg, 3000, dance},
    };
}

} // namespace

// An unset attribute, text that does not parse and JSON that is not an array all give an empty
// list. Elements that are not strings are skipped, and the others keep their order.
std::vector<std::string> CDMMActionData::imageNames() {
    auto text = cdfields::string(*this, "imageNames");
    if (!text) return {};
    auto parsed = core::parseJson(*text);
    std::vector<std::string> names;
    if (!parsed || !parsed->is_array()) return names;
    for (const auto& name : *parsed)
        if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
}

void CDMMActionData::setImageNames(const std::vector<std::string>& names) {
    cdfields::set(*this, "imageNames", std::optional<std::string>(core::Json(names).dump()));
}

std::shared_ptr<CDMMActionData> CDMMActionData::actionWithID(int32_t theID) {
    auto found = fetch(compareID(store::Predicate::Op::Equal, theID));
    // The fetch asks for no sort order, so with duplicate ids "last" means last in whatever order
    // the store returned.
    return found.empty() ? nullptr : found.back();
}

// The body part is compared for equality, not as a bit mask. canUse() may hash a zip for each
// candidate, so a call can cost a full read of several files.
std::vector<std::shared_ptr<CDMMActionData>> CDMMActionData::actionsWithPosition(int32_t position) {
    Actions usable;
    for (auto& action : fetch(store::Predicate::compare("position", store::Predicate::Op::Equal,
                                                        {store::Value(int64_t{position})}))) {
        if (action->canUse()) usable.push_back(action);
    }
    return usable;
}

std::shared_ptr<CDMMActionData> CDMMActionData::randomActionWithPosition(int32_t position) {
    auto actions = actionsWithPosition(position);
    // The empty case must leave first, because below() is given the size as its bound and no index
    // exists for a size of 0.
    if (actions.empty()) return nullptr;
    return actions[core::Random::shared()->below(static_cast<uint32_t>(actions.size()))];
}

std::vector<std::shared_ptr<CDMMActionData>> CDMMActionData::allServerActions() {
    return fetch(compareID(store::Predicate::Op::Greater, 0));
}

std::vector<std::shared_ptr<CDMMActionData>> CDMMActionData::needDownloadActions() {
    Actions needed;
    for (auto& action : allServerActions()) {
        if (!action->canUse()) needed.push_back(action);
    }
    return needed;
}

double CDMMActionData::needDownloadTotalSize() {
    double bytes = 0;
    for (auto& action : needDownloadActions())
        bytes += static_cast<double>(action->size().value_or(0));
    return bytes / 1048576.0;
}

void CDMMActionData::checkFiles() {
    // One notification is posted however many actions are waiting; observers have to ask
    // needDownloadActions() for the list.
    if (!needDownloadActions().empty())
        core::NotificationCenter::defaultCenter().post(kNeedDownloadNotification);
}

void CDMMActionData::init() {
    for (const auto& b : builtIns()) {
        // A row that already exists is left as it is, so changes to the built-in table do not
        // reach stores seeded earlier.
        if (actionWithID(b.id)) continue;
        auto action = createNewObject();
        if (!action) continue;
        action->setTheID(b.id);
        action->setPosition(b.position);
        action->setDuration(b.duration);
        // Type 0 makes canUse() answer true without a zip and makes imagePaths() look in the
        // bundle.
        action->setType(0);
        std::vector<std::string> names;
        for (const auto& stem : b.stems)
            names.push_back("zirudazi_" + stem + ".png");
        action->setImageNames(names);
    }
    if (auto status = saveCurrentContext(); !status)
        LOG_WARN("companion", "the built-in actions were not saved");
}

bool CDMMActionData::canUse() {
    // An unset type counts as 0 here, so such a row is usable without any file check.
    if (type().value_or(0) == 0) return true;
    auto digest = core::digest::md5HexOfFile(zipPath());
    // A zip that cannot be hashed or a row without an MD5 makes the action unusable. Both sides
    // are lowered, so the record may hold its hex digits in either case.
    return digest && md5() && lowered(*digest) == lowered(*md5());
}

std::string CDMMActionData::zipPath() {
    return unzipPath() + "/mm" + std::to_string(theID().value_or(0)) + ".zip";
}

std::string CDMMActionData::unzipPath() {
    return MWUtilityClass::ziruDaziFolderPath();
}

bool CDMMActionData::unzipFile() {
    auto unpacked = MWZipUnpacker::unpack(zipPath(), unzipPath(), MWZipUnpacker::Limits{});
    // Leaving here, before any setter runs, keeps the row's earlier duration, position and names
    // when the unpack fails.
    if (!unpacked) {
        LOG_WARN("companion", "action zip not unpacked: " << unpacked.error().describe());
        return false;
    }
    // Every action unpacks into the same folder: only a list this zip brought describes this action, not
    // one another action's zip left there.
    const auto& files = unpacked.value();
    if (std::find(files.begin(), files.end(), "info.plist") == files.end()) return true;
    auto info = core::PropertyList::read(unzipPath() + "/info.plist");
    // An unreadable info list still counts as a successful unpack, and the row's fields stay as
    // they were.
    if (!info || !info->is_object()) return true;

    // A member that is absent or of another kind leaves the attribute unset, as a typed read gives nothing.
    auto number = [&info](const char* key) -> std::optional<int64_t> {
        if (!MWDictionaryActionData::numberForKey(*info, key)) return std::nullopt;
        return MWDictionaryActionData::integerForKey(*info, key);
    };
    setDuration(number("duration"));
    setPosition(number("position"));
    if (const core::Json* names = MWDictionaryActionData::arrayForKey(*info, "names")) {
        std::vector<std::string> list;
        for (const auto& name : *names)
            if (name.is_string()) list.push_back(name.get<std::string>());
        setImageNames(list);
    } else {
        // Clearing the text makes imageNames() return an empty list, so names from an earlier
        // unpack do not survive.
        cdfields::set(*this, "imageNames", std::optional<std::string>());
    }
    return true;
}

void CDMMActionData::unzipAllServerFiles() {
    // Results are dropped so that one failing zip does not stop the rest; unzipFile() has already
    // logged the failure.
    for (auto& action : allServerActions())
        (void)action->unzipFile();
}

std::vector<std::string> CDMMActionData::imagePaths() {
    std::string folder;
    // An unset type becomes -1 and takes the default branch, giving no paths.
    switch (type().value_or(-1)) {
    case 0:
        folder = core::Config::bundlePath() + "/images";
        break;
    case 1:
        folder = unzipPath();
        break;
    default:
        return {};
    }
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& name : imageNames()) {
        // Names come from a downloaded manifest: only plain file names inside the folder count.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        // The error_code overload reports a missing file as false instead of throwing, so the
        // result can be shorter than imageNames().
        if (std::filesystem::is_regular_file(path, ec)) paths.push_back(path);
    }
    return paths;
}

// ---- Stamps ----

std::shared_ptr<CDMMStamp> CDMMStamp::theEntity() {
    auto all = findAllWithError();
    if (all && !all->empty()) return all->front();
    auto row = createNewObject();
    if (!row) return nullptr;
    row->setOldStamp(0);
    row->setNewStamp(0);
    (void)saveCurrentContext();
    return row;
}

void CDMMStamp::setNewStampValue(uint32_t stamp) {
    if (auto row = theEntity()) {
        // Widening to 64 bits keeps stamps above the signed 32-bit range positive, for example
        // 4000000000.
        row->setNewStamp(int64_t{stamp});
        (void)saveCurrentContext();
    }
}

void CDMMStamp::setNoNeedDownload() {
    if (auto row = theEntity()) {
        // Copying the new stamp over the old one makes the two equal, which is how the finished
        // state is recorded. The fix flag is cleared in the same save.
        row->setOldStamp(row->newStamp().value_or(0));
        row->setFixFlag(false);
        (void)saveCurrentContext();
    }
}

void CDMMStamp::setNeedFixFlag() {
    if (auto row = theEntity()) {
        row->setFixFlag(true);
        (void)saveCurrentContext();
    }
}
