#include "app/protocol/transport/MWMatchData.h"

#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/Dates.h"

namespace {
using D = MWDictionaryActionData;

std::string matchTextOrNil(const std::optional<std::string>& s) {
    return s ? *s : "(null)";
}
} // namespace

std::string MWBusinessData::description() const {
    auto date = [](double t) {
        return core::formatDate(t, "yyyy-MM-dd HH:mm:ss '+0000'", *core::TimeZone::named("UTC"));
    };
    return "id:" + std::to_string(ID) + " type:" + std::to_string(businessType) +
           " title:" + matchTextOrNil(title) + " image:" + matchTextOrNil(picUrl) +
           " run:" + matchTextOrNil(runUrl) + " desc:" + matchTextOrNil(desc) + " begin:" + date(beginTime) +
           " end:" + date(endTime) + " hot:" + std::to_string(hot);
}

MWBusinessData MWBusinessData::fromItem(const core::Json& item) {
    MWBusinessData b;
    b.ID = static_cast<int32_t>(D::integerForKey(item, "id"));
    b.title = D::stringForKey(item, "title");
    b.picUrl = D::stringForKey(item, "img");
    b.runUrl = D::stringForKey(item, "cmd");
    b.desc = D::stringForKey(item, "desc");
    b.hot = static_cast<int32_t>(D::integerForKey(item, "hot"));
    b.businessType = static_cast<int32_t>(D::integerForKey(item, "type"));
    b.beginTime = D::doubleForKey(item, "btime");
    b.endTime = D::doubleForKey(item, "etime");
    return b;
}

std::shared_ptr<MWMatchData> MWMatchData::fromItem(const core::Json& item) {
    if (!item.is_object()) return nullptr;
    auto m = std::make_shared<MWMatchData>();
    m->ID = static_cast<int32_t>(D::integerForKey(item, "id"));
    if (m->ID <= 0) return nullptr;
    m->title = D::stringForKey(item, "name");
    m->desc = D::stringForKey(item, "desc");
    m->beginTime = D::doubleForKey(item, "begin");
    m->endTime = D::doubleForKey(item, "end");
    m->activityId = static_cast<int32_t>(D::integerForKey(item, "msgid"));
    m->picUrl = D::stringForKey(item, "pic");
    m->audioInfoUrl = D::stringForKey(item, "audio");
    m->introduce = D::stringForKey(item, "intro");
    if (const core::Json* titles = D::arrayForKey(item, "title")) {
        std::vector<std::string> list;
        for (const auto& t : *titles)
            if (t.is_string()) list.push_back(t.get<std::string>());
        m->titles = std::move(list);
    }
    m->audioLength = static_cast<int32_t>(D::integerForKey(item, "seconds"));
    m->waterMark = D::stringForKey(item, "watermark");
    m->hasHot = D::doubleForKey(item, "hasHot") != 0;
    return m;
}

std::vector<std::shared_ptr<MWMatchData>>
MWMatchData::runningMatches(const std::vector<std::shared_ptr<MWMatchData>>& matches, double now) {
    std::vector<std::shared_ptr<MWMatchData>> out;
    for (const auto& m : matches)
        if (m && m->isRunningAt(now)) out.push_back(m);
    return out;
}
