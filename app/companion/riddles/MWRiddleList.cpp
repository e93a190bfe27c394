/*
 * Fetches the riddle list over HTTP and turns the JSON answer into riddles. load sends one
 * request; its reply goes through parse, which reads a missing or mistyped field as empty or 0 and
 * then drops unusable riddles one by one. A failed request, a status other than 200 and an answer
 * without usable riddles end alike: a warning in the log and nothing for the caller.
 */
#include "app/companion/riddles/MWRiddleList.h"

#include <utility>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/net/HttpRequest.h"

namespace {

constexpr double kTimeOutSeconds = 15;
constexpr uint64_t kMaxReplyBytes = 1 << 20;

std::string textOf(const core::Json& riddle, const char* key) {
    auto it = riddle.find(key);
    return it != riddle.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> textsOf(const core::Json& riddle, const char* key) {
    std::vector<std::string> out;
    auto it = riddle.find(key);
    if (it == riddle.end() || !it->is_array()) return out;
    for (const auto& v : *it) {
        // One entry that is no text empties the whole list, since leaving out just that one would
        // shift later pictures against their answers. With "pics" ["a", 2, "c"] and three answers,
        // parse compares 0 with 3 and drops the riddle.
        if (!v.is_string()) return {};
        out.push_back(v.get<std::string>());
    }
    return out;
}

template <typename T> T numberOf(const core::Json& riddle, const char* key) {
    auto it = riddle.find(key);
    return it == riddle.end() ? T{} : core::Numbers::to<T>(*it).value_or(T{});
}

} // namespace

std::optional<MWRiddleList::Set> MWRiddleList::parse(const core::Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    auto list = reply.find("riddles");
    if (list == reply.end() || !list->is_array()) return std::nullopt;
    Set set;
    set.guessID = numberOf<int32_t>(reply, "guessID");
    for (const auto& item : *list) {
        if (!item.is_object()) continue;
        auto riddle = std::make_shared<MWRiddleData>();
        riddle->riddleID = textOf(item, "id");
        riddle->riddleName = textOf(item, "name");
        riddle->domain = textOf(item, "domain");
        riddle->lstory = textOf(item, "lstory");
        riddle->hstory = textOf(item, "hstory");
        riddle->spic = textOf(item, "spic");
        riddle->picDownLoadURLs = textsOf(item, "pics");
        riddle->riddleAnswerStrs = textsOf(item, "answers");
        riddle->encrpy = numberOf<int32_t>(item, "encrypt");
        riddle->picVersion = numberOf<int32_t>(item, "picVersion");
        riddle->stamp = numberOf<int32_t>(item, "stamp");
        // The index is stored unchecked; correctAnswerIndex puts it in range when asked. A 9 with
        // three pictures is kept here and read as 0 later.
        riddle->setCorrectAnswerIndex(numberOf<uint32_t>(item, "right"));
        if (riddle->riddleID.empty() || riddle->riddleName.empty()) continue;
        // Zero pictures and zero answers also pair up, so such a riddle stays.
        if (riddle->picDownLoadURLs.size() != riddle->riddleAnswerStrs.size()) continue;
        set.riddles.push_back(std::move(riddle));
    }
    if (set.riddles.empty()) return std::nullopt;
    return set;
}

std::string MWRiddleList::listURL() {
    return "http://" + core::Config::shared().string("host.json") + "/riddles/list";
}

void MWRiddleList::load(Completion done) {
    auto request = net::HttpRequest::create(listURL());
    request->setTimeOutSeconds(kTimeOutSeconds);
    request->setMaxResponseBytes(kMaxReplyBytes);
    // Both handlers need the callback, but done can be moved from only once, so they share one
    // holder.
    auto shared = std::make_shared<Completion>(std::move(done));
    request->setCompletionHandler([shared](const std::shared_ptr<net::HttpRequest>& r) {
        std::optional<Set> set;
        if (r->responseStatusCode() == 200) {
            // With exceptions off, text that is not JSON gives a value that is no object, which
            // parse answers with nothing.
            set = parse(core::Json::parse(r->responseData(), nullptr, false));
        }
        if (!set) LOG_WARN("MWRiddleList", "no riddles in the answer of " << r->url());
        (*shared)(std::move(set));
    });
    request->setFailedHandler([shared](const std::shared_ptr<net::HttpRequest>& r) {
        LOG_WARN("MWRiddleList", "the riddle list did not load from " << r->url());
        (*shared)(std::nullopt);
    });
    request->startAsynchronous();
}
