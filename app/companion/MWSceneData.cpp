/*
 * Copies catalogue rows to in-memory items and back, fitting the row's signed 64-bit numbers to
 * the item's unsigned fields.
 */
#include "app/companion/MWSceneData.h"

#include <algorithm>

#include "app/companion/CDMItem.h"

namespace {
// Keeps the low 32 bits: 4294967301 becomes 5 and -1 becomes 4294967295.
uint32_t low32(int64_t v) {
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}
} // namespace

std::shared_ptr<MWSceneData> MWSceneData::initWithCDHomeDate(CDMItem& row) {
    auto item = std::make_shared<MWSceneData>();
    item->fileId = low32(row.zire_id());
    item->stamp = low32(row.stamp());
    // A negative size becomes 0, which stands for unknown; a plain cast would make it enormous.
    item->fileSize = static_cast<uint64_t>(std::max<int64_t>(row.size(), 0));
    item->md5Str = row.md5();
    item->iconUrl = row.icon_url();
    item->zipUrl = row.down_url();
    item->title = row.title();
    item->desc = row.desc();
    item->type = low32(row.type());
    item->isInLocal = row.local_flag();
    return item;
}

CDMItem& MWSceneData::convertToCDMItemObject(CDMItem& row) const {
    row.set_zire_id(fileId);
    row.set_stamp(stamp);
    // Capped at INT64_MAX, so a huge size cannot turn negative in the row.
    row.set_size(static_cast<int64_t>(std::min<uint64_t>(fileSize, INT64_MAX)));
    row.set_md5(md5Str);
    row.set_icon_url(iconUrl);
    row.set_down_url(zipUrl);
    row.set_title(title);
    row.set_desc(desc);
    row.set_type(type);
    row.set_local_flag(isInLocal);
    row.set_local_stamp(localStamp);
    return row;
}
