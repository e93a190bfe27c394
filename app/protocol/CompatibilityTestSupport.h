#pragma once
// Test support for the story-record compatibility refresh: the record a server answers for a stored story
// it still knows.
#include <cstdint>
#include <string>
#include <vector>

#include "app/protocol/wire/StoryServantCommon.h"

namespace compatibility_testing {

// Story `id` as the server knows it now: named "fresh", with its low and high quality files on the CDN
// ("http://cdn/l<id>.mp3", "http://cdn/h<id>.mp3"), under album `albumId` named "album <albumId>".
inline SStoryx freshRecord(uint32_t id, uint32_t albumId) {
    SStoryx record;
    record.sStory.uID = id;
    record.sStory.strName = "fresh";
    record.sStory.vecRes = std::vector<SRFile>{SRFile{}, SRFile{}};
    (*record.sStory.vecRes)[0].strUrl = "http://cdn/l" + std::to_string(id) + ".mp3";
    (*record.sStory.vecRes)[1].strUrl = "http://cdn/h" + std::to_string(id) + ".mp3";
    record.uAlbumID = albumId;
    record.strAlbumName = "album " + std::to_string(albumId);
    return record;
}

} // namespace compatibility_testing
