#pragma once
// The device's advertising identifier and the user's advertising-tracking choice, as the system's
// ad-support framework gives them to the app and to advertising SDKs.
//
//     using core::AdvertisingIdentifier;
//     if (AdvertisingIdentifier::isAdvertisingTrackingEnabled())
//         keep(AdvertisingIdentifier::advertisingIdentifier()); // "6F9619FF-8B86-4D01-B42D-00CF4FC964FF"
//
// The identifier is random, in UUID form (version 4, upper-case hexadecimal), made the first time it is
// asked for in an app home and kept in that home's Library folder (path()), so it stays the same from one
// run to the next. A user resets it by deleting that file: the next ask makes a new one. The file is written
// atomically (temporary file, flush, rename). A file that does not hold an identifier (damaged, emptied) is
// replaced by a new identifier. When the file cannot be written (a full disk), the new identifier is still
// answered, the same one for the rest of the run in that home, and its write is tried again at each ask.
//
// Tracking is enabled unless the user limits it; the desktop has no system setting for that, so whoever
// plays the user (a test, the driver) sets it with setAdvertisingTrackingEnabled().
//
// Thread contract: every function may be called from any thread (one lock serialises making the
// identifier, so two threads asking at once get the same one).
#include <string>
#include <string_view>

namespace core {

class AdvertisingIdentifier {
public:
    AdvertisingIdentifier() = delete;

    // The identifier of this install (see above). Never empty.
    static std::string advertisingIdentifier();
    // The file that keeps it: <home>/Library/advertisingIdentifier.
    static std::string path();
    // Whether the text is an identifier in UUID form: 8-4-4-4-12 hexadecimal digits joined by '-'.
    static bool isWellFormed(std::string_view text);

    // The user's choice; true unless set otherwise. Process-wide.
    static bool isAdvertisingTrackingEnabled();
    static void setAdvertisingTrackingEnabled(bool enabled);
};

} // namespace core
