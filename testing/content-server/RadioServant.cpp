/*
 * Answers the "story" servant's four radio functions with sample data: the radio list, a radio's
 * stories, its listener count and its programme of the day. One process-wide servant holds the
 * switches and counters under a mutex; install() resets it and registers handlers that capture it.
 * Each handler checks the request, copies what it needs under the lock, then builds the reply
 * outside it. The programme is computed around the current time, so a column is normally on air
 * whenever it is asked for. generatePictures() must run with the same ids and paths, since the
 * replies only name the picture files.
 */
#include "testing/content-server/RadioServant.h"

#include <algorithm>
#include <cmath>

#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Clock.h"
#include "platform/core/Dates.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/LiveRadioStream.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

constexpr int64_t kRadioDaySeconds = 86400;

// Times are seconds since midnight, held within the day. A column wholly outside it collapses to
// zero length: -5400 to -1800 becomes 0 to 0, which daySchedule() recognises and drops.
SColumn sampleColumn(uint32_t id, int64_t begin, int64_t end, const char* name, const char* info) {
    SColumn column;
    column.uID = id;
    column.uBegin = static_cast<uint32_t>(std::clamp<int64_t>(begin, 0, kRadioDaySeconds));
    column.uEnd = static_cast<uint32_t>(std::clamp<int64_t>(end, 0, kRadioDaySeconds));
    column.strName = name;
    column.strInfo = info;
    column.strCreateDay = "";
    return column;
}

// Indexed by radio id minus kFirstListRadioID, so it needs at least kListRadioCount entries.
const char* const kListRadioNames[] = {"晚安电台", "童话电台", "儿歌电台", "英语电台"};

// Each programme of the day has a picture of its own, named after its column id (generatePictures draws
// them), so that the radio's board shows it in place of the loading picture.
std::string columnPicturePath(uint32_t id) {
    // Relative on purpose: generatePictures() puts the data directory before it and withPictures()
    // the server's base URL, so both must use this one function.
    return "images/radio_column_" + std::to_string(id) + ".png";
}

// The base must end in a slash, as the path is simply appended.
void withPictures(std::vector<SColumn>& columns, const std::string& base) {
    for (SColumn& column : columns) {
        SPFile picture;
        picture.strUrl = base + columnPicturePath(column.uID);
        column.sPic = picture;
    }
}

// The logo's file name must match the one generatePictures() writes for the same id.
SRadio radioRecord(uint32_t id, const std::string& name, uint32_t stamp, const std::string& intro,
                   const std::string& url, const std::string& base) {
    SRadio radio;
    radio.uID = id;
    radio.strName = name;
    radio.uStamp = stamp;
    SPFile logo;
    logo.strUrl = base + "images/radio_" + std::to_string(id) + ".png";
    radio.sLogo = logo;
    radio.strIntro = intro;
    radio.strUrl = url;
    return radio;
}

// The audio stories of a story-list radio: every seventh audio story of the library from an offset the
// radio id chooses, at most 60.
std::vector<SStoryx> radioStories(uint32_t radioID, const std::string& base, const core::Json& catalogue) {
    std::vector<SStoryx> out;
    // Checking the lower bound first also keeps the unsigned subtraction below from wrapping. An
    // id outside the range gets an empty list, not an error.
    if (radioID < RadioServant::kFirstListRadioID ||
        radioID >= RadioServant::kFirstListRadioID + RadioServant::kListRadioCount) {
        return out;
    }
    const LibraryCatalogue& library = LibraryCatalogue::shared();
    const auto& stories = library.stories();
    size_t index = radioID - RadioServant::kFirstListRadioID;
    // The radio at offset 2 looks at stories 2, 9, 16 and so on. While offsets stay below 7, no
    // two radios share a story. Entries of another type are skipped without a substitute, so a
    // radio may end up with fewer than 60.
    for (; index < stories.size() && out.size() < 60; index += 7) {
        if (stories[index].type != 0) continue;
        out.push_back(library.wireStoryx(stories[index], base, catalogue));
    }
    return out;
}

} // namespace

// At noon (43200) the columns are 36000-39600, 41400-45000 and 46800-50400, leaving half-hour
// gaps. Near midnight, clamping shortens some or empties them; the empty ones are still returned.
std::vector<SColumn> RadioServant::columnsAround(uint32_t sinceMidnight) {
    const int64_t s = sinceMidnight;
    return {
        sampleColumn(kEndedColumn, s - 7200, s - 3600, "早安故事", "清晨的童话"),
        sampleColumn(kOnAirColumn, s - 1800, s + 1800, "午后儿歌", "一起唱儿歌"),
        sampleColumn(kUpcomingColumn, s + 3600, s + 7200, "晚安故事", "睡前听一听"),
    };
}

// Covers the whole day without gaps or overlaps: the three fixed columns stay whole and fillers
// take the rest, cut at two-hour boundaries. At noon that gives five fillers, a fixed column, one
// filler, the on-air column, one filler, the last fixed column and five fillers, 15 in all.
std::vector<SColumn> RadioServant::daySchedule(uint32_t sinceMidnight) {
    // The programme by the two-hour slot a filler column begins in.
    static const char* const kProgramme[12][2] = {
        {"星空摇篮曲", "轻轻的摇篮曲"},   {"月亮船", "夜里的小故事"}, {"黎明鸟鸣", "听小鸟唱歌"},
        {"晨间儿歌", "起床啦"},           {"早安童话", "清晨的童话"}, {"科普小百科", "十万个为什么"},
        {"午间童话", "午饭后听故事"},     {"快乐童谣", "拍手唱童谣"}, {"放学路上", "路上听故事"},
        {"亲子时光", "和爸爸妈妈一起听"}, {"睡前故事", "睡前听一听"}, {"梦乡音乐", "安静的音乐"},
    };
    std::vector<SColumn> fixed = columnsAround(sinceMidnight);
    std::vector<SColumn> day;
    // Filler ids are handed out in time order on each call, so the same id can stand for another
    // programme later in the day. They must stay below kFirstFillerColumn + kMaxFillerColumns, or
    // a column would name a picture that is not drawn.
    uint32_t nextID = kFirstFillerColumn;
    auto fill = [&](int64_t from, int64_t to) {
        while (from < to) {
            const int64_t slot = std::min<int64_t>(from / 7200, 11);
            // Ends at the slot's boundary or the gap's end, whichever comes first: from 39600 to
            // 41400 lies inside slot 5, so it yields a single piece. The end is always past the
            // start, so the loop finishes.
            const int64_t end = std::min(to, (slot + 1) * 7200);
            day.push_back(sampleColumn(nextID++, from, end, kProgramme[slot][0], kProgramme[slot][1]));
            from = end;
        }
    };
    int64_t at = 0;
    for (const SColumn& c : fixed) {
        if (c.uBegin >= c.uEnd) continue; // pushed out of the day
        fill(at, c.uBegin);
        day.push_back(c);
        at = c.uEnd;
    }
    fill(at, kRadioDaySeconds);
    return day;
}

// Only adds the pictures to the batch; the returned success says nothing about their drawing.
core::Status RadioServant::generatePictures(const std::string& dir, CoverArt::Batch& covers) {
    const std::string images = dir + "/images/";
    covers.add({images + "radio_" + std::to_string(kLiveRadioID) + ".png",
                160,
                160,
                kLiveRadioID,
                "儿童电台",
                CoverArt::Style::Cover,
                {}});
    for (uint32_t i = 0; i < kListRadioCount; ++i) {
        const uint32_t id = kFirstListRadioID + i;
        covers.add({images + "radio_" + std::to_string(id) + ".png",
                    160,
                    160,
                    id,
                    kListRadioNames[i],
                    CoverArt::Style::Cover,
                    {}});
    }
    // The columns of any day's schedule: the three fixed ones and the fillers around them (at most one a
    // two-hour slot, plus the pieces the fixed ones cut a slot into).
    std::vector<SColumn> columns = columnsAround(12 * 3600);
    // Only ids and names matter for the pictures, so the noon passed above and the zero times here
    // have no effect. Fillers share one neutral title because their id does not fix their
    // programme.
    for (uint32_t id = kFirstFillerColumn; id < kFirstFillerColumn + kMaxFillerColumns; ++id) {
        columns.push_back(sampleColumn(id, 0, 0, "电台节目", ""));
    }
    for (const SColumn& column : columns) {
        covers.add({dir + "/" + columnPicturePath(column.uID),
                    266,
                    170,
                    column.uID,
                    column.strName,
                    CoverArt::Style::Programme,
                    {}});
    }
    return core::Status::success();
}

// Never destroyed, so the reference held by the handlers stays valid until the process ends.
RadioServant& RadioServant::shared() {
    static auto* servant = new RadioServant();
    return *servant;
}

void RadioServant::reset() {
    std::lock_guard lock(mutex_);
    answer_ = Answer::Normal;
    columns_.reset();
    radioIDs_.clear();
    liveAddress_.reset();
    failStories_ = 0;
    listeners_ = kDefaultListeners;
    radioListRequests_ = 0;
    storiesRequests_ = 0;
    listenerRequests_ = 0;
}

// Nothing means the address of this server's own live stream.
void RadioServant::setLiveAddress(std::optional<std::string> url) {
    std::lock_guard lock(mutex_);
    liveAddress_ = std::move(url);
}

// Zero or less makes no request fail.
void RadioServant::failStories(int times) {
    std::lock_guard lock(mutex_);
    failStories_ = times;
}

// A negative count makes getRadioClients answer code 5 instead of a number.
void RadioServant::setListeners(int64_t count) {
    std::lock_guard lock(mutex_);
    listeners_ = count;
}

int RadioServant::radioListRequests() const {
    std::lock_guard lock(mutex_);
    return radioListRequests_;
}

int RadioServant::storiesRequests() const {
    std::lock_guard lock(mutex_);
    return storiesRequests_;
}

int RadioServant::listenerRequests() const {
    std::lock_guard lock(mutex_);
    return listenerRequests_;
}

// Affects getRadioColumn only: ErrorCode gives code 5, and any value other than Normal gives a
// successful reply with no columns filled in.
void RadioServant::setAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

// Given columns are sent unchanged, without added pictures, and only while the answer is Normal.
// An empty list is sent as empty; nothing brings back the computed schedule.
void RadioServant::setColumns(std::optional<std::vector<SColumn>> columns) {
    std::lock_guard lock(mutex_);
    columns_ = std::move(columns);
}

// In order of arrival with repeats kept, including requests answered with code 5 but not those
// refused with code 1.
std::vector<uint32_t> RadioServant::receivedRadioIDs() const {
    std::lock_guard lock(mutex_);
    return radioIDs_;
}

// Resets state shared by the whole process, so installing on a second server also clears what the
// first had set. The handlers keep a plain pointer to the server, which must outlive them.
void RadioServant::install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue) {
    RadioServant& servant = shared();
    servant.reset();
    ContentServer* host = &server;
    LiveRadioStream::install(server);

    dispatch.handleWup("story", "getRadios", [&servant, host](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetRadiosReq>("req");
        if (!request || request->sComm.uLC != kStoryClientCode) return WupReply{1, "resp", nullptr};
        const std::string base = host->baseUrl() + "/";
        std::optional<std::string> live;
        {
            std::lock_guard lock(servant.mutex_);
            ++servant.radioListRequests_;
            live = servant.liveAddress_;
        }
        auto rsp = std::make_shared<SGetRadiosResp>();
        rsp->uStamp = 1;
        // Filled in before the type is looked at, so an unknown type still gets code 0 and an
        // empty list.
        rsp->vecRadios.emplace();
        if (request->eType == 2) {
            rsp->uTotal = 1;
            rsp->vecRadios->push_back(radioRecord(kLiveRadioID, "儿童电台", kRadioStamp, "全天直播",
                                                  live.value_or(base + LiveRadioStream::relativePath()),
                                                  base));
        } else if (request->eType == 1) {
            rsp->uTotal = kListRadioCount;
            // Paging: a count of 0 stands for 99, and the last id seen is the cursor. With the
            // first radio's id and a count of 2, the second and third radios are sent, while the
            // total stays kListRadioCount.
            const uint32_t count = request->sComm.uCount == 0 ? 99 : request->sComm.uCount;
            for (uint32_t i = 0; i < kListRadioCount && rsp->vecRadios->size() < count; ++i) {
                const uint32_t id = kFirstListRadioID + i;
                if (id <= request->sComm.uLastID) continue;
                const uint32_t stamp = id == kFreshRadioID ? kFreshRadioStamp : kRadioStamp;
                rsp->vecRadios->push_back(
                    radioRecord(id, kListRadioNames[i], stamp, "随机播放好听的故事", "", base));
            }
        }
        return WupReply{0, "resp", rsp};
    });

    dispatch.handleWup("story", "getRadioStorys", [&servant, host, catalogue](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetStoryxsReq>("req");
        if (!request || request->sComm.uLC != kStoryClientCode) return WupReply{1, "resp", nullptr};
        {
            std::lock_guard lock(servant.mutex_);
            ++servant.storiesRequests_;
            // Tested and decremented under one lock, so parallel requests cannot fail more often
            // than asked. After failStories(2), two requests get code 5 and the third its stories;
            // all three are counted.
            if (servant.failStories_ > 0) {
                --servant.failStories_;
                return WupReply{5, "resp", nullptr};
            }
        }
        auto rsp = std::make_shared<SGetStoryxsResp>();
        rsp->uStamp = 1;
        rsp->vecStorys = radioStories(request->uID, host->baseUrl() + "/", catalogue);
        rsp->uTotal = static_cast<uint32_t>(rsp->vecStorys->size());
        return WupReply{0, "resp", rsp};
    });

    dispatch.handleWup("story", "getRadioClients", [&servant](const UniPacket& packet) {
        // Here the request is the common part itself, not a structure containing it.
        auto request = packet.getObjectAttr<SComm>("req");
        if (!request || request->uLC != kStoryClientCode) return WupReply{1, "rsp", nullptr};
        int64_t listeners = 0;
        {
            std::lock_guard lock(servant.mutex_);
            ++servant.listenerRequests_;
            listeners = servant.listeners_;
        }
        if (listeners < 0) return WupReply{5, "rsp", nullptr};
        WupReply reply{0, "rsp", nullptr};
        // The count travels as a bare 64-bit integer under "rsp", so the reply carries no object.
        reply.longs["rsp"] = listeners;
        return reply;
    });

    dispatch.handleWup("story", "getRadioColumn", [&servant, host](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SRadioColumnReq>("req");
        if (!request || request->sComm.uLC != kStoryClientCode) return WupReply{1, "rsp", nullptr};
        Answer answer;
        std::optional<std::vector<SColumn>> columns;
        {
            std::lock_guard lock(servant.mutex_);
            servant.radioIDs_.push_back(request->uID);
            answer = servant.answer_;
            columns = servant.columns_;
        }
        if (answer == Answer::ErrorCode) return WupReply{5, "rsp", nullptr};

        const core::TimePoint now = core::Clock::current();
        const double midnight = core::startOfDay(now);
        auto rsp = std::make_shared<SRadioColumnRsp>();
        // Clamped before the cast, because converting an out-of-range double to an unsigned
        // integer is undefined. This is absolute time, whereas column times count from midnight.
        rsp->uNow = static_cast<uint32_t>(std::clamp(std::floor(now), 0.0, 4294967295.0));
        rsp->uStamp = 0;
        if (answer == Answer::Normal) {
            const double since = std::clamp(std::floor(now - midnight), 0.0, 86400.0);
            if (columns) {
                // Moves from this request's own copy; the servant's list stays for the next one.
                rsp->vecColumns = std::move(*columns);
            } else {
                rsp->vecColumns = daySchedule(static_cast<uint32_t>(since));
                withPictures(*rsp->vecColumns, host->baseUrl() + "/");
            }
        }
        return WupReply{0, "rsp", rsp};
    });
}

} // namespace content_server
