/*
 * Asks the content server named by the host.wup setting for its catalogue and prints the sample
 * ids in it as lines of text. catalogueCommand starts an asynchronous request, whose two handlers
 * leave the body or a failure text in a shared answer while the command waits for the done flag.
 * The body then goes to describeCatalogueGuide, which parses it and turns each record that is an
 * object into one line. Output is written only once the whole listing has been built, so a failed
 * command leaves the stream untouched.
 */
#include "app/driver/CatalogueCommand.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>

#include "platform/core/Config.h"
#include "platform/core/Json.h"
#include "platform/core/Text.h"
#include "platform/net/HttpRequest.h"

namespace {

constexpr double kCatalogueWaitSeconds = 10;
// The guide is a few kilobytes; a reply far past that is no guide (and must not fill the memory while the
// command waits).
constexpr uint64_t kMaxCatalogueBytes = 4 * 1024 * 1024;

// A member as text for the listing ("-" when it is missing or not text).
std::string quoted(const core::Json& record, const char* key) {
    const auto it = record.find(key);
    return "\"" +
           core::escapeControlCharacters(it != record.end() && it->is_string() ? it->get<std::string>()
                                                                               : "-") +
           "\"";
}

// A missing, textual or fractional value gives "-", so a story with {"id": "x"} is still listed
// and its line keeps its columns.
std::string number(const core::Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? std::to_string(it->get<int64_t>()) : "-";
}

} // namespace

std::string describeCatalogueGuide(const std::string& body) {
    // With exceptions off, a malformed body parses to a discarded value, which is not an object
    // and so ends in the empty return below.
    const core::Json catalogue = core::Json::parse(body, nullptr, false);
    if (!catalogue.is_object() || !catalogue.contains("guide") || !catalogue["guide"].is_object()) return "";
    const core::Json& guide = catalogue["guide"];
    // Returns the array by value; a section that is missing or not an array becomes an empty one,
    // so its loop runs zero times.
    auto list = [&](const char* key) {
        const auto it = guide.find(key);
        return it != guide.end() && it->is_array() ? *it : core::Json::array();
    };
    std::ostringstream out;
    for (const auto& c : list("categories")) {
        if (!c.is_object()) continue;
        out << "category " << number(c, "id") << " age " << number(c, "age") << " " << quoted(c, "name")
            << "\n";
    }
    for (const auto& a : list("albums")) {
        if (!a.is_object()) continue;
        out << "album " << number(a, "id") << " " << quoted(a, "name") << " " << number(a, "stories")
            << " stories\n";
    }
    for (const auto& s : list("stories")) {
        if (!s.is_object()) continue;
        out << "story " << number(s, "id") << " " << quoted(s, "name") << " album " << number(s, "album")
            << "\n";
    }
    for (const auto& c : list("courses")) {
        if (!c.is_object()) continue;
        out << "course " << number(c, "id") << " " << quoted(c, "name") << " home " << number(c, "home")
            << "\n";
    }
    for (const auto& c : list("contests")) {
        if (!c.is_object()) continue;
        out << "contest " << number(c, "id") << " " << quoted(c, "name") << "\n";
    }
    return out.str();
}

CommandMode::Reply catalogueCommand(std::ostream& out) {
    const std::string host = core::Config::shared().string("host.wup");
    if (host.empty()) return {false, "catalogue: no server (start with --server URL)"};
    struct Answer {
        bool done = false;
        std::string body;
        std::string failure;
    };
    // Shared with both handlers, which capture the pointer by value, so a callback that outlives
    // this function still writes to live memory.
    auto answer = std::make_shared<Answer>();
    auto request = net::HttpRequest::create("http://" + host + "/catalogue.json");
    request->setMaxResponseBytes(kMaxCatalogueBytes);
    request->setCompletionHandler([answer](const std::shared_ptr<net::HttpRequest>& r) {
        if (r->responseStatusCode() == 200) {
            answer->body = r->responseData();
        } else {
            answer->failure = "the server answered " + std::to_string(r->responseStatusCode());
        }
        answer->done = true;
    });
    request->setFailedHandler([answer](const std::shared_ptr<net::HttpRequest>& r) {
        answer->failure = r->error() ? r->error()->describe() : "the request failed";
        answer->done = true;
    });
    request->startAsynchronous();
    if (!CommandMode::waitFor([&] { return answer->done; }, kCatalogueWaitSeconds)) {
        // The wait ended without done being set, so the request is dropped rather than left
        // running.
        request->clearDelegatesAndCancel();
        return {false, "catalogue: the server did not answer"};
    }
    if (!answer->failure.empty()) return {false, "catalogue: " + answer->failure};
    const std::string lines = describeCatalogueGuide(answer->body);
    // Empty both for a body without a guide and for a guide whose lists hold no records, so either
    // is reported as a failure.
    if (lines.empty()) return {false, "catalogue: the server lists no sample ids"};
    out << lines;
    return {};
}
