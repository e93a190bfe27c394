#pragma once
// MWLocalStoryPager: reads one folder of the local library a page at a time, sorted and filtered by the
// store, so that a screen of a long library makes objects only for the rows it shows.
//
//     auto folder = MWLocalStoryHelper::getLocalFolder();
//     size_t total = MWLocalStoryPager::count(folder);
//     auto first = MWLocalStoryPager::read(folder, sortIndex, 0, MWLocalStoryPager::kPageSize);
//     auto next = MWLocalStoryPager::read(folder, sortIndex, first.size(), MWLocalStoryPager::kPageSize);
//
// The orders are the local stories screen's three (0 download, 1 album, 2 play count), as the store sorts
// the stored stories' columns; rows that tie on every key of the order come in the store's row order. The
// stories carry the folder's own stamp, age and album fields, as a whole-folder read gives them, and the
// stored records are left unchanged (a whole-folder read leaves the folder's album fields on them).
//
// Offsets count the folder's stories as the file holds them now: a caller that removes stories while it
// pages reads again from the start once the removal is saved.
//
// Thread contract: any thread; every fetch runs in the calling thread's context (the folder may come from
// any thread's context: only its id is read). A failed fetch reads as no stories (the store logs it).
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/store/Predicate.h"

class CDFolder;
class MWAStory;

class MWLocalStoryPager {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;
    using Folder = std::shared_ptr<CDFolder>;

    // A page: a screen of rows (six rows of 70 points) and as many again.
    static constexpr size_t kPageSize = 20;

    MWLocalStoryPager() = delete;

    // The store's sort keys of the order: 0 downloadStamp descending, orderby ascending; 1 albumid
    // descending, categoryName ascending (localized standard compare), orderby ascending; 2 playCounts
    // descending, storyID descending. Another index: none (the store's row order).
    static std::vector<store::SortDescriptor> sortDescriptors(int sortIndex);
    // How many stories the folder holds.
    static size_t count(const Folder& folder);
    // The same by the folder's id (taken on the thread whose context holds the folder), for a count made on
    // another thread.
    static size_t count(const store::ObjectID& folderID);
    // The folder's stories from `offset` in the order, at most `limit` of them (0: all the rest).
    static Stories read(const Folder& folder, int sortIndex, size_t offset, size_t limit);
};
