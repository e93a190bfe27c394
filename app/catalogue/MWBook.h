#pragma once
// MWBook: one album or collection as the catalogue lists show it. The category's album list fills it from
// the server's album records; the home lists (newest albums, collections) and the course lists build it
// too. The album story list screen opens with one and reads its fields.
//
//     auto book = std::make_shared<MWBook>();
//     book->setBookID("20010");
//     book->setTitle("Fairy Tales 1");
//     uint32_t plan = book->ageID(); // 99 (all ages) when no plan was set, and 99 from then on
//
// A plain record: every field has a reader and a writer; nothing is validated. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"

class MWBook {
public:
    MWBook() = default;

    bool isNew() const { return isNew_; }
    void setIsNew(bool v) { isNew_ = v; }
    bool isCollect() const { return isCollect_; }
    void setIsCollect(bool v) { isCollect_ = v; }
    bool isNewest() const { return isNewest_; }
    void setIsNewest(bool v) { isNewest_ = v; }
    bool isVideo() const { return isVideo_; }
    void setIsVideo(bool v) { isVideo_ = v; }
    const std::string& title() const { return title_; }
    void setTitle(std::string v) { title_ = std::move(v); }
    const std::string& iconURL() const { return iconURL_; }
    void setIconURL(std::string v) { iconURL_ = std::move(v); }
    // Stories of the album when a list supplies them (MWAStory entries).
    const MWCacheArray& storyArray() const { return storyArray_; }
    void setStoryArray(MWCacheArray v) { storyArray_ = std::move(v); }
    int32_t storyCount() const { return storyCount_; }
    void setStoryCount(int32_t v) { storyCount_ = v; }
    const std::string& desc() const { return desc_; }
    void setDesc(std::string v) { desc_ = std::move(v); }
    const std::string& onlineDate() const { return onlineDate_; }
    void setOnlineDate(std::string v) { onlineDate_ = std::move(v); }
    int32_t categoryID() const { return categoryID_; }
    void setCategoryID(int32_t v) { categoryID_ = v; }
    // The album id as decimal text.
    const std::string& bookID() const { return bookID_; }
    void setBookID(std::string v) { bookID_ = std::move(v); }
    const std::string& albumID() const { return albumID_; }
    void setAlbumID(std::string v) { albumID_ = std::move(v); }
    const std::string& descBody() const { return descBody_; }
    void setDescBody(std::string v) { descBody_ = std::move(v); }
    const std::string& descHead() const { return descHead_; }
    void setDescHead(std::string v) { descHead_ = std::move(v); }
    uint32_t stamp() const { return stamp_; }
    void setStamp(uint32_t v) { stamp_ = v; }
    const std::string& strInfo() const { return strInfo_; }
    void setStrInfo(std::string v) { strInfo_ = std::move(v); }
    int32_t picVersion() const { return picVersion_; }
    void setPicVersion(int32_t v) { picVersion_ = v; }
    // The age plan the album was listed under. A book made without one reports the all-ages plan
    // (MWDataManager::allAgeID, 99) and keeps it from the first read on.
    uint32_t ageID();
    void setAgeID(uint32_t v) { ageID_ = v; }
    const std::string& picURL() const { return picURL_; }
    void setPicURL(std::string v) { picURL_ = std::move(v); }
    uint32_t picVer() const { return picVer_; }
    void setPicVer(uint32_t v) { picVer_ = v; }

private:
    bool isNew_ = false;
    bool isCollect_ = false;
    bool isNewest_ = false;
    bool isVideo_ = false;
    std::string title_;
    std::string iconURL_;
    MWCacheArray storyArray_;
    int32_t storyCount_ = 0;
    std::string desc_;
    std::string onlineDate_;
    int32_t categoryID_ = 0;
    std::string bookID_;
    std::string albumID_;
    std::string descBody_;
    std::string descHead_;
    uint32_t stamp_ = 0;
    std::string strInfo_;
    int32_t picVersion_ = 0;
    uint32_t ageID_ = 0;
    std::string picURL_;
    uint32_t picVer_ = 0;
};
