#pragma once
// The gift-eggs campaign. Within the time window of "giftEggs.plist" (story folder), every fifth story played
// asks the campaign address ("download_url"); an answer of exactly "0" or "1" is handed to the action's
// delegate with the web page to offer ("run_url"). The played count is reset to 0 whatever the outcome.
//
// Addresses from the property list are used only when they are http or https addresses of one of the
// configured server hosts ("host.*" of the configuration); any other address is refused as a failed
// request (error -3), so the campaign file can never make the app fetch or open a foreign address.
//
// The completion travels as the notification "gift_eggs" (the service's request id) with the service as
// object and the user information {"gift_eggs_return": text} or {"kError": {"domain", "code"}}.
//
// Thread contract: main thread only. Ownership: the caller holds the action while it is busy; the
// delegate is not retained.
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWBaseService.h"
#include "platform/core/NotificationCenter.h"

inline constexpr const char* kGiftEggsRequestCID = "gift_eggs";
inline constexpr const char* kGiftEggsPlistName = "giftEggs";

class MWGiftEggsBaseService : public MWBaseService {
public:
    explicit MWGiftEggsBaseService(std::string requestUrlStr);

    const std::string& requestUrlStr() const { return requestUrlStr_; }
    // A plain request to the address: 8 s, two retries on time-out, the base's post data.
    void defaultRequestMake() override;
    static bool isStringZeroOrOne(const std::string& text) { return text == "0" || text == "1"; }
    // The answer text, or an error: -2 no data, -3 anything but "0" or "1".
    static std::optional<std::string> convertResponseStringFromData(const std::string& data,
                                                                    std::optional<core::Error>& error);
    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

private:
    void postError(const core::Error& error);
    std::string requestUrlStr_;
};

class MWGiftEggsAction : public MWBaseAction {
public:
    MWGiftEggsAction() = default;

    // Counts one played story; the fifth inside the window starts the request.
    void oneStoryHasPlayed();
    void start() override;
    void cancel() override;
    void didFinish(const core::Notification& notification);

    const std::string& requestUrlStr() const { return requestUrlStr_; }
    void setRequestUrlStr(std::string v) { requestUrlStr_ = std::move(v); }
    const std::string& runUrlStr() const { return runUrlStr_; }
    void setRunUrlStr(std::string v) { runUrlStr_ = std::move(v); }

    static void resetRetryCancelFlag();
    static void setRetryCancelFlag();
    static bool getRetryCancelFlag();

    // Whether the address is http(s) on a configured server host (port aside).
    static bool isAllowedAddress(const std::string& address);

private:
    void finish(const core::Json& userInfo);
    std::string requestUrlStr_;
    std::string runUrlStr_;
    core::ObserverToken completionObserver_;
};
