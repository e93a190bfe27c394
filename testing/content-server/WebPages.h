#pragma once
// The web pages of the content server: the sign-in ("authorisation") pages of the account and sharing
// services, and the pages that home entries, banners and the tour's deep link open in the in-app browser.
// Pages are small, phone-sized HTML with their style inline; buttons are plain links styled by CSS (class
// "button"), so a tap follows the link.
//
// Thread contract: the page makers are pure; install() as ContentServer::handle.
#include <string>
#include <vector>

namespace content_server {

class ContentServer;

class WebPages {
public:
    // A sign-in page: `prompt` as a paragraph and one button link to `approveHref` (an address the page's
    // caller has escaped for a query; it is HTML-escaped here).
    // With a second button (non-empty `secondButton`): a plainer link to `secondHref` under the first.
    static std::string signInPage(const std::string& title, const std::string& prompt,
                                  const std::string& button, const std::string& approveHref,
                                  const std::string& secondButton = {}, const std::string& secondHref = {});
    // An error page with a title and a message.
    static std::string errorPage(const std::string& title, const std::string& message);
    // A person's page (a course specialist's introduction, opened from the course page's 专家简介): the name
    // as its header, the picture at `picturePath` (a path of this server), the introduction and a list of
    // lines (the person's courses).
    static std::string personPage(const std::string& name, const std::string& picturePath,
                                  const std::string& intro, const std::vector<std::string>& lines);
    // The page served at `path` ("/web/activity", ...), or "" when there is none.
    static std::string infoPage(const std::string& path);
    // A page that answers 302 with itself as "Location", every time; with "?left=N" (0 to 99) it answers
    // 302 to itself with N - 1, and with 0 a page titled "到了".
    static constexpr const char* kRedirectLoopPath = "/web/loop";
    // Serves "/web/activity", "/web/mama", "/web/site", "/tour" and kRedirectLoopPath.
    static void install(ContentServer& server);
};

} // namespace content_server
