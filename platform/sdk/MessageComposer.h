#pragma once
// Stand-in of the text-message composer: whether the system has one and whether the device can send text
// (both settable by tests), a composer with body and recipients, its presentation and its end.
//
//   if (sdk::MessageComposer::canSendText()) {
//       auto composer = sdk::MessageComposer::create();
//       composer->setBody(text);
//       composer->setDelegate(weakSelf);   // hears the result once the composer has left the screen
//       composer->present();
//   }
//
// The composer reaches the screen through screen(), which the app sets at launch to its compose screen;
// the person's send or cancel there calls finish(). Without a screen (the platform's tests, a floor's tests)
// a presented composer is only recorded as on screen, and tests end it with finish() as the person would.
//
// Thread contract: main thread. The delegate is not retained; the composer on screen is held until it
// finishes, and nothing holds it after that (a screen holds its composer, never the other way round).
#include <functional>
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
    // Where composers are shown. Each member may be unset.
    struct Screen {
        // Whether a composer can be shown now (there is a window to show it on); unset: yes.
        std::function<bool()> canShow;
        // Puts a presented composer on screen.
        std::function<void(const std::shared_ptr<MessageComposer>&)> show;
        // Takes it off again; called once, when it finishes, before its delegate hears the result.
        std::function<void(const std::shared_ptr<MessageComposer>&)> hide;
    };
    static Screen& screen();

    // Whether the system offers a composer at all, and whether this device can send text now (which also
    // needs a screen that can show the composer).
    static bool isAvailable();
    static bool canSendText();
    // Null when no composer is available.
    static std::shared_ptr<MessageComposer> create();

    const std::string& body() const { return body_; }
    void setBody(const std::string& b) { body_ = b; }
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> r) { recipients_ = std::move(r); }
    void setDelegate(std::weak_ptr<MessageComposeDelegate> d) { delegate_ = std::move(d); }

    // Puts the composer on screen (once; the caller presents it modally).
    void present();
    bool isPresented() const { return presented_; }
    // The composer on screen, if any.
    static std::shared_ptr<MessageComposer> presentedComposer();

    // Ends the composer with the result, once (later calls do nothing): it leaves the screen, then the
    // delegate hears it. The compose screen calls it for the person; tests call it in the person's place.
    void finish(MessageComposeResult result);

    // ---- Test side ----
    static void setAvailable(bool available, bool canSendText);
    // Back to a fresh process: available, able to send, nothing on screen and no screen set.
    static void reset();

private:
    MessageComposer() = default;
    std::string body_;
    std::vector<std::string> recipients_;
    std::weak_ptr<MessageComposeDelegate> delegate_;
    bool presented_ = false;
    bool shown_ = false;
    bool finished_ = false;
};

} // namespace sdk
