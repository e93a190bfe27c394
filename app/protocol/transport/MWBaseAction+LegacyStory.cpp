// The conversion of the older JSON catalogue's story replies into legacy story records.
#include <cmath>
#include <cstdio>

#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWStory.h"

namespace {

using D = MWDictionaryActionData;

// Passes the number through MWStory::toField(), the one place that decides how a JSON integer
// becomes a 32-bit record field.
int32_t field(const core::Json& dict, const char* key) {
    return MWStory::toField(D::integerForKey(dict, key));
}

} // namespace

std::vector<std::shared_ptr<MWStory>> MWBaseAction::transformToStoryDataWithDic(const core::Json& reply) {
    std::vector<std::shared_ptr<MWStory>> stories;
    auto domain = D::stringForKey(reply, "domain");
    const core::Json* response = D::dictionaryForKey(reply, "response");
    const core::Json* items = response ? D::arrayForKey(*response, "itemlist") : nullptr;
    if (!items) {
        return stories;
    }
    for (const auto& item : *items) {
        if (!item.is_object()) {
            continue;
        }
        auto story = std::make_shared<MWStory>();
        story->setStoryId(std::to_string(field(item, "id")));
        story->setTitle(D::stringForKey(item, "name"));
        // The domain is sent once, at the top of the reply, and is copied into each story.
        story->setDomain(domain);
        story->setTimeLength(D::numberTextForKey(item, "slen"));
        story->setSpeakerName(D::stringForKey(item, "anc"));
        story->setPressTime(field(item, "hitcount"));
        story->setStamp(field(item, "uptime"));
        story->setCategoryName(D::stringForKey(item, "albumnm"));
        story->setSpic(D::stringForKey(item, "spic"));
        story->setOrderby(field(item, "orderby"));
        story->setPicversion(field(item, "picversion"));
        story->setAlbumid(field(item, "albumid"));
        // Reads the id and stamp back from the story, so it has to come after setStoryId() and
        // setStamp().
        story->setIsNew(MWUtilityClass::isNewStory(*story->storyId(), story->stamp()));
        // Keeps each string of the list, where transformToNewStoryDataWithDic() takes just the
        // first element: ["a", 5, "b"] gives ["a", "b"]. A missing or empty array leaves the
        // pictures unset, while an array without strings sets an empty list.
        if (const core::Json* bpic = D::arrayForKey(item, "bpic"); bpic && !bpic->empty()) {
            std::vector<std::string> pictures;
            for (const auto& element : *bpic) {
                if (element.is_string()) {
                    pictures.push_back(element.get<std::string>());
                }
            }
            story->setBpic(std::move(pictures));
        }
        story->setLstory(D::stringForKey(item, "lstory"));
        story->setHstory(D::stringForKey(item, "hstory"));
        story->setLrcVer(field(item, "lrcver"));
        story->setLrcAddress(D::stringForKey(item, "lrc"));
        story->setEncryType(field(item, "encrypt"));
        stories.push_back(std::move(story));
    }
    return stories;
}
