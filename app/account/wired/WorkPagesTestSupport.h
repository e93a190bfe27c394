#pragma once
// Test support for the baby-show pages' work lists against the local content server: one command answered
// with pages of works after the request's "lastid", and the requests it saw (another user's page and the
// own page page their works the same way, by different commands and with different members a work).
//
//     auto requests = std::make_shared<account_test::SeenRequests>();
//     serveWorkPages(server_->protocol(), 532, requests, 45, SIZE_MAX,
//                    [](int id) { return core::Json{{"id", id}}; });
//     EXPECT_EQ(requests->all().size(), 1u);
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Json.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace account_test {

// The requests a served command saw, in arrival order: the server's threads add, the test reads.
struct SeenRequests {
    std::mutex mutex;
    std::vector<core::Json> seen;
    std::vector<core::Json> all() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// Answers `command` with `total` works of ids 1..total after the request's "lastid", "percount" a page, work
// `id` as `work(id)`, in a list of 40 works in all with 10 praises. From request `failFrom` on (counted from
// 0), requests answer ret 1.
inline void serveWorkPages(content_server::ProtocolDispatch& protocol, int64_t command,
                           std::shared_ptr<SeenRequests> requests, int total, size_t failFrom,
                           std::function<core::Json(int id)> work) {
    protocol.handleCommand(command, [requests, total, failFrom, work](const core::Json& envelope) {
        const core::Json request = envelope.value("request", core::Json::object());
        size_t index = 0;
        {
            std::lock_guard lock(requests->mutex);
            index = requests->seen.size();
            requests->seen.push_back(request);
        }
        if (index >= failFrom) return core::Json{{"ret", 1}};
        const int last = request.value("lastid", 0);
        const int count = request.value("percount", 0);
        core::Json items = core::Json::array();
        for (int id = last + 1; id <= total && id <= last + count; ++id) {
            items.push_back(work(id));
        }
        return core::Json{{"ret", 0},
                          {"response",
                           {{"totalcount", 40},
                            {"totalpraise", 10},
                            {"total", total},
                            {"domain", "x"},
                            {"itemlist", items}}}};
    });
}

} // namespace account_test
