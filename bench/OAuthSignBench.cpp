// Signing 100,000 OAuth 1.0a status calls of the Tencent rule (signer made, base string built, HMAC-SHA1,
// Base64, the body fragment) against OpenSSL's HMAC-SHA1 alone over the same 100,000 base strings with the
// same key. Both report signatures per second ("items_per_second"); the difference is the signer's own
// cost: the pairs, their encoding and sorting, and the fragment.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/community/relay/SigMutableURLRequest.h"
#include "platform/core/Base64.h"
#include "platform/core/Config.h"
#include "platform/core/Digest.h"

namespace {

constexpr int kRequests = 100000;
const RelayOAuthConsumer kConsumer{"801372645", "9a1c3e5f7b2d4f6a8c0e1b3d5f7a9c2e"};
const RelayOAuthToken kToken{"at1", "ats1", "", "100001"};
const std::string kUrl = "http://open.t.qq.com/api/t/add";

std::string statusText(int n) {
    return "听故事 第" + std::to_string(n) + "集 & 分享给你 http://example.com/s/" + std::to_string(n);
}

void configure() {
    core::Config::shared().set("weibo.tencent.api", "http://open.t.qq.com");
}

void BM_SignRequests(benchmark::State& state) {
    configure();
    for (auto _ : state) {
        for (int n = 0; n < kRequests; ++n) {
            auto signer = SigMutableURLRequest::withContent(kUrl, kConsumer, kToken, "", statusText(n));
            signer.setHTTPMethod("POST");
            signer.prepare();
            benchmark::DoNotOptimize(signer.getURLParmas());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_SignRequests)->Unit(benchmark::kMillisecond);

void BM_HmacAlone(benchmark::State& state) {
    configure();
    std::vector<std::string> bases;
    bases.reserve(kRequests);
    for (int n = 0; n < kRequests; ++n) {
        auto signer = SigMutableURLRequest::withContent(kUrl, kConsumer, kToken, "", statusText(n));
        signer.setHTTPMethod("POST");
        bases.push_back(signer.signatureBaseString());
    }
    const std::string key = relay_oauth::encode(kConsumer.secret) + "&" + relay_oauth::encode(kToken.secret);
    for (auto _ : state) {
        for (const auto& base : bases)
            benchmark::DoNotOptimize(core::base64::encode(core::digest::hmacSha1(key, base)));
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_HmacAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
