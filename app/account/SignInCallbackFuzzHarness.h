#pragma once
// Sign-in callback addresses from untrusted bytes, shared by the libFuzzer target (SignInCallbackFuzz.cpp)
// and the test that replays its corpus. The bytes are judged (GWSignInCallback::judge) twice: as a whole
// address, and as the query of the registered callback address. Whatever is accepted
// - is the callback address, with a code;
// - is refused once any state or code is added to it (plain or percent-encoded, the same value, another,
//   none, or one that does not decode): a repeated key never signs in;
// - is refused when another state, or none, was expected.
// Answers the verdict of the bytes as an address when they are the callback's, else as its query. Aborts on
// a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/account/GWSignInCallback.h"
#include "platform/core/Url.h"

namespace signin_callback_fuzz {

inline const std::string kCallback = "http://127.0.0.1:8080/qqlogin";
inline const std::string kState = "00112233445566778899aabbccddeeff";

[[noreturn]] inline void fault(const std::string& what, const std::string& url) {
    std::fprintf(stderr, "sign-in callback fuzz: %s: %s\n", what.c_str(), url.c_str());
    std::abort();
}

inline GWSignInCallback::Verdict judgeAndCheck(const std::string& url) {
    using Verdict = GWSignInCallback::Verdict;
    const auto result = GWSignInCallback::judge(url, kCallback, kState);
    const bool isCallback = GWSignInCallback::isCallbackURL(url, kCallback);
    if ((result.verdict == Verdict::NotCallback) == isCallback)
        fault("judged an address it does not own", url);
    if (result.verdict != Verdict::Accepted) return result.verdict;
    if (result.code.empty()) fault("accepted without a code", url);
    const auto fragment = url.find('#');
    const std::string base = url.substr(0, fragment);
    const std::string rest = fragment == std::string::npos ? "" : url.substr(fragment);
    const std::string separator = base.find('?') == std::string::npos ? "?" : "&";
    for (const std::string& extra :
         {"state=" + kState, std::string("state=forged"),
          "code=" + core::url::percentEscape(result.code, "&=#+"), std::string("code=other"),
          std::string("%73tate=forged"), std::string("c%6Fde=other"), std::string("state=%zz"),
          std::string("state"), std::string("code=a=b")}) {
        if (GWSignInCallback::judge(base + separator + extra + rest, kCallback, kState).verdict ==
            Verdict::Accepted)
            fault("a repeated \"" + extra + "\" was accepted", url);
    }
    if (GWSignInCallback::judge(url, kCallback, "ffeeddccbbaa99887766554433221100").verdict ==
        Verdict::Accepted)
        fault("accepted for another state", url);
    if (GWSignInCallback::judge(url, kCallback, "").verdict == Verdict::Accepted)
        fault("accepted when no state was expected", url);
    return result.verdict;
}

inline int judgeHostileCallback(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto asAddress = judgeAndCheck(bytes);
    const auto asQuery = judgeAndCheck(kCallback + "?" + bytes);
    return static_cast<int>(asAddress != GWSignInCallback::Verdict::NotCallback ? asAddress : asQuery);
}

} // namespace signin_callback_fuzz
