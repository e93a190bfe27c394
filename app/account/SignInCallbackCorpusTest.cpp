// Replays the sign-in callback fuzz target's corpus through its harness: the seeds get the verdicts of the
// callback rules (one state and one code, each exactly once, percent-decoded; a repeated key, plain or
// encoded, in either order, is refused), and every file found by fuzzing since is judged without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/account/SignInCallbackFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace signincallbackcorpus_test {

namespace fs = std::filesystem;

TEST(SignInCallbackCorpus, EveryFileGoesThroughTheHarness) {
    constexpr int kAccepted = static_cast<int>(GWSignInCallback::Verdict::Accepted);
    constexpr int kMismatch = static_cast<int>(GWSignInCallback::Verdict::StateMismatch);
    constexpr int kNoCode = static_cast<int>(GWSignInCallback::Verdict::NoCode);
    const fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "app/account/fuzz-corpus/signin_callback_fuzz";
    const std::map<std::string, int> expected = {
        {"query-good.txt", kAccepted},
        {"address-good.txt", kAccepted},
        {"encoded-state.txt", kAccepted},
        {"bad-state-first.txt", kMismatch},
        {"good-state-first.txt", kMismatch},
        {"encoded-duplicate.txt", kMismatch},
        {"two-codes.txt", kMismatch},
        {"other-address.txt", kMismatch},
        {"two-equals.txt", kMismatch},
        {"state-in-fragment.txt", kMismatch},
        {"empty.txt", kMismatch},
        {"no-code.txt", kNoCode},
        {"empty-code.txt", kNoCode},
        {"bad-escape.txt", kNoCode},
        // A code is a printable token: one decoding to control characters is no code.
        {"nul-in-code.txt", kNoCode},
        {"line-break-in-code.txt", kNoCode},
        // A second state or code counts even when its value is missing or does not decode.
        {"good-then-undecodable-state.txt", kMismatch},
        {"good-then-bare-code.txt", kMismatch},
        {"undecodable-second-state.txt", kMismatch},
    };
    std::map<std::string, int> got;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = testing_support::readFileBytes(entry.path());
        const int verdict = signin_callback_fuzz::judgeHostileCallback(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string name = entry.path().filename().string();
        if (expected.count(name)) got[name] = verdict;
    }
    EXPECT_EQ(got, expected);
}

TEST(SignInCallbackCorpus, TheCodeAcceptedIsTheDecodedOne) {
    const auto result = GWSignInCallback::judge(
        signin_callback_fuzz::kCallback + "?state=" + signin_callback_fuzz::kState + "&code=x%2By%20z",
        signin_callback_fuzz::kCallback, signin_callback_fuzz::kState);
    EXPECT_EQ(result.verdict, GWSignInCallback::Verdict::Accepted);
    EXPECT_EQ(result.code, "x+y z");
}

} // namespace signincallbackcorpus_test
