/*
 * Takes the stamp and domain from the top level of the reply and the total from inside "response",
 * so a reply without that object still yields a non-null page.
 */
#include "app/contest/MWGVPageReply.h"

#include "app/foundation/MWDictionaryActionData.h"

MWGVPageReply MWGVPageReply::read(const core::Json& reply) {
    using D = MWDictionaryActionData;
    MWGVPageReply frame;
    frame.page = std::make_shared<MWGVData>();
    frame.page->stamp = static_cast<uint32_t>(D::integerForKey(reply, "stamp"));
    frame.domain = D::stringForKey(reply, "domain").value_or("");
    frame.response = D::dictionaryForKey(reply, "response");
    if (frame.response) frame.page->total = static_cast<uint32_t>(D::integerForKey(*frame.response, "total"));
    return frame;
}
