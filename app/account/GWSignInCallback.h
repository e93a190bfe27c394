#pragma once
// GWSignInCallback: the sign-in provider's redirect back to the app, judged before anything goes to the
// server. The redirect must be the registered callback address (query and fragment aside), carry the state
// the authorisation page was opened with, exactly once, and a code, exactly once. Query keys and values
// are percent-decoded; a piece whose key does not decode is skipped. A key given twice (also once plain and
// once encoded, and also when one of its values is missing, holds a second "=" or does not decode) makes
// the whole query unusable, since which of two states or codes counts would be the sender's choice; a
// state or code without a usable value is not that state or code.
//
// Thread contract: any thread; no shared state.
#include <string>

struct GWSignInCallback {
    enum class Verdict {
        NotCallback,   // another address: the page goes on
        Accepted,      // the state matches and a code came
        StateMismatch, // a forged or stale redirect (or no state was expected)
        NoCode, // the state matches, but no usable code came (none, empty, or holding control characters)
    };
    Verdict verdict = Verdict::NotCallback;
    std::string code; // Accepted only

    // Whether `url` is the registered callback address (never when none is registered).
    static bool isCallbackURL(const std::string& url, const std::string& callbackURL);
    static GWSignInCallback judge(const std::string& url, const std::string& callbackURL,
                                  const std::string& expectedState);
};
