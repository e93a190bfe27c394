// The conversions of MWBaseAction: catalogue records and JSON item lists into domain objects.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Clock.h"

namespace {

using D = MWDictionaryActionData;

// Keeps a missing number apart from a real 0: the key is tested first, so an item without "uptime"
// stays unset while "uptime": 0 gives 0.
std::optional<int64_t> optNumber(const core::Json& dict, const char* key) {
    if (!D::numberForKey(dict, key)) return std::nullopt;
    return D::integerForKey(dict, key);
}

std::string stringOrEmpty(const core::Json& dict, const char* key) {
    return D::stringForKey(dict, key).value_or("");
}

// Accepts two shapes of element, a plain address or an object with a "url", and keeps their order:
// ["a", {"url": "b"}, {}] gives "a" and "b".
std::vector<std::string> photosOf(const core::Json& user) {
    std::vector<std::string> photos;
    const core::Json* list = D::arrayForKey(user, "photos");
    if (!list) return photos;
    for (const auto& element : *list) {
        if (element.is_string()) {
            photos.push_back(element.get<std::string>());
        } else if (auto url = D::stringForKey(element, "url")) {
            photos.push_back(*url);
        }
    }
    return photos;
}

std::optional<std::string> resourceAddress(const std::optional<std::string>& domain,
                                           const std::optional<std::string>& path, const std::string& name) {
    return MWUtilityClass::getUrlWithDomain(domain, path, name);
}

} // namespace

// Album data comes from the caller because the record itself is not asked for it. Optional parts
// of the record (logo, picture, resources, lyrics) are copied only when present; otherwise the
// matching story fields keep their defaults.
std::shared_ptr<MWAStory> MWBaseAction::getStoryWithJceStory(const SStory& record, uint32_t albumID,
                                                             const std::string& albumName, uint32_t orderBy) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(record.uID);
    story->setName(record.strName);
    story->setTimeLength(std::to_string(static_cast<int32_t>(record.uSeconds)));
    story->setSpeakerName(record.strAnnouncer);
    story->setUpdateTime(record.uStamp);
    story->setCategoryName(albumName);
    if (record.sLogo) {
        story->setSpic(MWImagePiexHelper::picURLWithType(1, record.sLogo->strUrl));
        story->setPicversion(record.sLogo->uVer);
    }
    story->setOrderby(orderBy);
    story->setAlbumid(albumID);
    story->setIsNew(MWUtilityClass::isNewStory(std::to_string(record.uID), record.uStamp));
    if (record.sPic) {
        story->setBpic(MWImagePiexHelper::picURLWithType(0, record.sPic->strUrl));
    }
    // The first resource fills lstory and the second fills hstory. With a single resource both get
    // the same address, so hstory is not left unset; with three, the third is ignored.
    if (record.vecRes && !record.vecRes->empty()) {
        const auto& res = *record.vecRes;
        story->setLstory(res[0].strUrl);
        story->setHstory(res.size() >= 2 ? res[1].strUrl : res[0].strUrl);
    }
    story->setIsVideo(record.eType == 1);
    if (record.sLrc) {
        story->setLrcaddress(record.sLrc->strUrl);
        story->setLrcVer(record.sLrc->uVer);
    }
    // Fixed at 0 for catalogue records, whereas the JSON conversion takes the value from the item.
    story->setEncrypt(0);
    story->setAgeBegin(record.uAgeBegin);
    story->setAgeEnd(record.uAgeEnd);
    // This is the moment of conversion, cut to a whole number, and is separate from the record's
    // own uStamp set above as the update time.
    story->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
    return story;
}

// Unpacks the album fields that travel with the story and uses the same conversion, so both record
// types give equal stories for equal data.
std::shared_ptr<MWAStory> MWBaseAction::getStoryWithJceStoryX(const SStoryx& record) {
    return getStoryWithJceStory(record.sStory, record.uAlbumID, record.strAlbumName, record.uOrderby);
}

// Differs from transformToStoryDataWithDic() in the story type and in how numbers are kept: those
// read with optNumber() stay unset when the item lacks them. A reply without "response" or without
// an "itemlist" array gives an empty list, not an error.
std::vector<std::shared_ptr<MWAStory>> MWBaseAction::transformToNewStoryDataWithDic(const core::Json& reply) {
    std::vector<std::shared_ptr<MWAStory>> stories;
    auto domain = D::stringForKey(reply, "domain");
    const core::Json* response = D::dictionaryForKey(reply, "response");
    const core::Json* items = response ? D::arrayForKey(*response, "itemlist") : nullptr;
    if (!items) return stories;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(D::integerForKey(item, "id"));
        story->setName(D::stringForKey(item, "name"));
        story->setDomain(domain);
        story->setTimeLength(D::numberTextForKey(item, "slen"));
        story->setSpeakerName(D::stringForKey(item, "anc"));
        story->setPressTime(static_cast<int32_t>(D::integerForKey(item, "hitcount")));
        story->setUpdateTime(optNumber(item, "uptime"));
        story->setCategoryName(D::stringForKey(item, "albumnm"));
        story->setSpic(D::stringForKey(item, "spic"));
        story->setOrderby(optNumber(item, "orderby"));
        story->setPicversion(optNumber(item, "picversion"));
        story->setAlbumid(optNumber(item, "albumid"));
        // Needs the id and update time set above. A missing "uptime" counts as 0 for this test
        // only; the story's own update time stays unset.
        story->setIsNew(MWUtilityClass::isNewStory(story->storyIDText(), story->updateTime().value_or(0)));
        // Only the first picture is used, and later elements are not tried when it is no string:
        // ["a", "b"] sets "a", while [5, "b"] sets nothing.
        if (const core::Json* bpic = D::arrayForKey(item, "bpic");
            bpic && !bpic->empty() && bpic->front().is_string()) {
            story->setBpic(bpic->front().get<std::string>());
        }
        story->setLstory(D::stringForKey(item, "lstory"));
        // A nonzero "type" marks a video, and hstory is then read from "video" instead of
        // "hstory". An item of type 0 that also has a "video" address keeps its "hstory" one.
        bool isVideo = D::integerForKey(item, "type") != 0;
        story->setHstory(D::stringForKey(item, isVideo ? "video" : "hstory"));
        story->setIsVideo(isVideo);
        story->setLrcVer(optNumber(item, "lrcver"));
        story->setLrcaddress(D::stringForKey(item, "lrc"));
        story->setEncrypt(optNumber(item, "encrypt"));
        stories.push_back(std::move(story));
    }
    return stories;
}

// The domain is used just for audio addresses that are not complete; the picture addresses are
// built from the entry alone. Anything but an array gives an empty list.
std::vector<std::shared_ptr<MWGVMetaData>> MWBaseAction::convertToRankMetaData(const core::Json& entries,
                                                                               const std::string& domain) {
    std::vector<std::shared_ptr<MWGVMetaData>> out;
    if (!entries.is_array()) return out;
    for (const auto& entry : entries) {
        if (!entry.is_object()) continue;
        auto m = std::make_shared<MWGVMetaData>();
        m->recordID = static_cast<int32_t>(D::integerForKey(entry, "id"));
        m->recordName = D::stringForKey(entry, "name");
        m->duration = static_cast<int32_t>(D::integerForKey(entry, "seconds"));
        m->creatTime = static_cast<uint32_t>(D::integerForKey(entry, "ctime"));
        m->gameID = static_cast<int32_t>(D::integerForKey(entry, "gameid"));
        m->gameCount = static_cast<uint32_t>(D::integerForKey(entry, "gcount"));
        m->gamePraise = static_cast<uint32_t>(D::integerForKey(entry, "gpraise"));
        m->sharecount = static_cast<uint32_t>(D::integerForKey(entry, "sharecount"));
        m->shareURL = D::stringForKey(entry, "shareurl");
        m->commentNum = static_cast<int32_t>(D::integerForKey(entry, "comment_count"));
        m->perPraiseCount = static_cast<int32_t>(D::integerForKey(entry, "praise"));
        m->perPlayCount = static_cast<int32_t>(D::integerForKey(entry, "count"));
        m->zoompicurl = D::stringForKey(entry, "zoompicurl");
        m->basepicurl = D::stringForKey(entry, "picurl");
        // The picture addresses are completed by a suffix: a "picurl" of "p/" gives picUrl "p/0",
        // and a "zoompicurl" of "z/" gives iconPicUrl "z/210". The unfinished forms stay in
        // basepicurl and zoompicurl. Without the empty test, an empty text would turn into the
        // address "0" or "210".
        if (m->basepicurl && !m->basepicurl->empty()) m->picUrl = *m->basepicurl + "0";
        if (m->zoompicurl && !m->zoompicurl->empty()) m->iconPicUrl = *m->zoompicurl + "210";
        std::string audio = stringOrEmpty(entry, "audurl");
        // A complete address is used as it is. Anything else, a missing "audurl" included, goes
        // through resourceAddress() with a file name made from the record id, such as "42.mp3" for
        // id 42. The prefix test is case-sensitive.
        if (audio.starts_with("http://") || audio.starts_with("https://")) {
            m->audioUrl = audio;
        } else {
            m->audioUrl = resourceAddress(domain, D::stringForKey(entry, "audurl"),
                                          std::to_string(m->recordID) + ".mp3");
        }
        m->summary = D::stringForKey(entry, "intro");
        m->onLineDate = static_cast<uint32_t>(D::integerForKey(entry, "online"));
        // Without a "user" object the fields below keep their defaults, and the entry is still
        // listed.
        if (const core::Json* user = D::dictionaryForKey(entry, "user")) {
            m->babyAge = static_cast<int32_t>(D::integerForKey(*user, "age"));
            // Set only when the district is a number, so an unknown district stays unset rather
            // than turning into a number's text.
            if (D::numberForKey(*user, "district"))
                m->userDistrict = std::to_string(D::integerForKey(*user, "district"));
            m->userFigure = D::stringForKey(*user, "figure");
            m->babyGender = static_cast<int32_t>(static_cast<uint32_t>(D::integerForKey(*user, "gender")));
            m->author = D::stringForKey(*user, "name");
            // The id may come as a number or as text. Text is read as decimal digits up to the
            // first other character: "123" gives 123, "12x" gives 12 and "x" gives 0.
            if (D::numberForKey(*user, "id")) {
                m->authorID = D::integerForKey(*user, "id");
            } else if (auto text = D::stringForKey(*user, "id")) {
                m->authorID = std::strtoll(text->c_str(), nullptr, 10);
            }
            m->userPhotos = photosOf(*user);
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<std::shared_ptr<MWGVMetaData>>
MWBaseAction::storyConvertToRankMetaData(const core::Json& users, const std::string& domain) {
    (void)domain;
    std::vector<std::shared_ptr<MWGVMetaData>> out;
    if (!users.is_array()) return out;
    for (const auto& user : users) {
        if (!user.is_object()) continue;
        auto m = std::make_shared<MWGVMetaData>();
        m->babyAge = static_cast<int32_t>(D::integerForKey(user, "age"));
        m->userDistrict = std::to_string(static_cast<int32_t>(D::integerForKey(user, "district")));
        // The figure and photo addresses are used as sent, so the domain plays no part in this
        // conversion.
        m->userFigure = D::stringForKey(user, "figure");
        m->babyGender = static_cast<int32_t>(D::integerForKey(user, "gender"));
        m->author = D::stringForKey(user, "name");
        m->authorID = D::integerForKey(user, "id");
        // Takes the low 32 bits of authorID, which must be set first. An id of 5000000000 gives
        // recordID 705032704, so the full id has to be read from authorID.
        m->recordID = static_cast<int32_t>(m->authorID);
        // A user has no recording of its own here, so the user's name stands in for the summary,
        // and the figure serves below as both icon and base picture.
        m->summary = m->author;
        m->userPhotos = photosOf(user);
        m->iconPicUrl = m->userFigure;
        m->basepicurl = m->userFigure;
        out.push_back(std::move(m));
    }
    return out;
}

// A null result and an empty page mean different things. A reply with no "response" or no
// "itemlist" array gives a page with no items, while one element that is not an object gives null,
// even after good ones. The other JSON converters here skip such elements instead.
std::shared_ptr<MWGVData> MWBaseAction::saveResponseData(const core::Json& answer) {
    const core::Json* response = D::dictionaryForKey(answer, "response");
    auto domain = D::stringForKey(answer, "domain");
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(D::integerForKey(answer, "stamp"));
    // This is the server's own count, not the size of itemList, so the two can differ.
    page->total = response ? static_cast<uint32_t>(D::integerForKey(*response, "total")) : 0;
    const core::Json* items = response ? D::arrayForKey(*response, "itemlist") : nullptr;
    if (!items) return page;
    for (const auto& entry : *items) {
        if (!entry.is_object()) {
            // A malformed entry drops the whole page rather than showing a partial one.
            return nullptr;
        }
        auto item = std::make_shared<MWParticipatedData>();
        item->recordID = static_cast<int32_t>(D::integerForKey(entry, "id"));
        item->recordName = D::stringForKey(entry, "name");
        item->duration = static_cast<int32_t>(D::integerForKey(entry, "seconds"));
        item->author = D::stringForKey(entry, "author");
        item->perPraiseCount = static_cast<int32_t>(D::integerForKey(entry, "praise"));
        item->perPlayCount = static_cast<int32_t>(D::integerForKey(entry, "count"));
        // The id names each file of the entry: 42 gives "42.png", "icon_42.png" and "42.mp3".
        std::string id = std::to_string(item->recordID);
        // An empty or missing picture path leaves the address unset, so no address is made from
        // the file name alone. The audio address below has no such condition and is built for each
        // entry.
        if (auto bpic = D::stringForKey(entry, "bpic"); bpic && !bpic->empty()) {
            item->picUrl = resourceAddress(domain, bpic, id + ".png");
        }
        if (auto spic = D::stringForKey(entry, "spic"); spic && !spic->empty()) {
            item->iconPicUrl = resourceAddress(domain, spic, "icon_" + id + ".png");
        }
        item->audioUrl = resourceAddress(domain, D::stringForKey(entry, "audurl"), id + ".mp3");
        page->itemList.push_back(std::move(item));
    }
    return page;
}
