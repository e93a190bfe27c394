#pragma once
// MWGVPageReply: the frame around the items of a contest list reply,
// {"stamp", "domain", "response": {"total", "itemlist", ...}}. Each list reading starts here and goes on
// with the items its command sends.
//
//   auto frame = MWGVPageReply::read(reply);
//   if (frame.response) /* read the items of *frame.response into *frame.page */;
//   return frame.page;
//
// Pure reading, any thread; `response` points into the reply, which must outlive it.
#include <memory>
#include <string>

#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Json.h"

struct MWGVPageReply {
    std::shared_ptr<MWGVData> page;       // a fresh page with "stamp" and "total" (0 when missing)
    std::string domain;                   // "domain"; empty when missing
    const core::Json* response = nullptr; // the "response" object; null when missing

    static MWGVPageReply read(const core::Json& reply);
};
