#pragma once
// Stand-in of the text-message composer: whether the system has one and whether the device can send text
// (both settable by tests), a composer with body and recipients, its presentation (recorded: the composer
// on screen) and its end, which tests trigger with finish() as the person would by sending or cancelling.
//
// Thread contract: main thread. The delegate is not retained; the composer on screen is held until it
// finishes.
#include <memory>
#include <string>
#include <vector>

namespace sdk {

enum class MessageComposeResult : int { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposer;

class MessageComposeDelegate {
public:
    virtual ~MessageComposeDelegate() = default;
    virtual void messageComposeDidFinish(MessageComposer& composer, MessageComposeResult result) = 0;
};

class MessageComposer : public std::enable_shared_from_this<MessageComposer> {
public:
    // Whether the system offers a composer at all, and whether this device can send text.
    static bool isAvailable();
    static bool canSendText();
    // Null when no composer is available.
    static std::shared_ptr<MessageComposer> create();

    const std::string& body() const { return body_; }
    void setBody(const std::string& b) { body_ = b; }
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> r) { recipients_ = std::move(r); }
    void setDelegate(std::weak_ptr<MessageComposeDelegate> d) { delegate_ = std::move(d); }

    // Puts the composer on screen (the caller presents it modally).
    void present();
    bool isPresented() const { return presented_; }
    // The composer on screen, if any.
    static std::shared_ptr<MessageComposer> presentedComposer();

    // ---- Test side ----
    // Ends the composer with the result: it leaves the screen, then the delegate hears it.
    void finish(MessageComposeResult result);
    static void setAvailable(bool available, bool canSendText);
    static void reset();

private:
    MessageComposer() = default;
    std::string body_;
    std::vector<std::string> recipients_;
    std::weak_ptr<MessageComposeDelegate> delegate_;
    bool presented_ = false;
};

} // namespace sdk
