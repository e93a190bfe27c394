/*
 * Builds the HTML pages that the content server shows in a browser and registers the fixed ones.
 * The page makers write a body and hand it to page(), which adds the shared head and style. Text
 * from callers is escaped where it enters a body, while the bodies in kInfoPages are ready markup
 * and go in unchanged. infoPage() and install() read the same table, so an entry added there can
 * be both looked up and served.
 */
#include "testing/content-server/WebPages.h"

#include <httplib.h>

#include "platform/core/Text.h"
#include "testing/content-server/ContentServer.h"

namespace content_server {

namespace {

// The selectors match the class names written into the bodies below ("button", "secondary",
// "card", "portrait"), so a name changed here must be changed there too.
constexpr const char* kStyle =
    "<meta name=\"viewport\" content=\"width=device-width\"><style>"
    "body{margin:0;font-family:sans-serif;color:#333;background:#f6f6f6}"
    "header{background:#c2410c;color:#fff;padding:14px 16px;font-size:18px;font-weight:bold}"
    "p{margin:14px 16px;line-height:1.5}"
    "a.button{display:block;margin:24px 16px;padding:12px;border-radius:6px;background:#1f6fb8;color:#fff;"
    "text-align:center;text-decoration:none;font-size:17px}"
    "a.button.secondary{background:#e9e9e9;color:#333}"
    ".card{background:#fff;margin:12px;padding:4px 0;border:1px solid #e2e2e2;border-radius:8px}"
    ".card img{display:block;width:100%}"
    ".card img.portrait{width:120px;margin:16px auto 0}"
    "ul{margin:8px 16px;padding-left:20px}li{margin:6px 0}"
    "</style>";

// Escapes the title but not the body: callers pass finished markup, with any outside text in it
// already escaped.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + core::htmlEscape(title) +
           "</title>" + kStyle + "</head><body>" + body + "</body></html>";
}

// The pointers refer to string literals, which lets the table be constexpr. `path` is a whole
// address without a query, and `body` is raw HTML.
struct InfoPage {
    const char* path;
    const char* title;
    const char* body;
};

// Pages opened from the home page (entries, banners) and by the tour's deep link.
constexpr InfoPage kInfoPages[] = {
    {"/web/activity", "活动介绍",
     "<header>活动介绍</header><div class=\"card\"><img src=\"/images/home/banner_3.png\" alt=\"活动\">"
     "<p>暑期讲故事大赛开始啦！录下宝宝讲的故事，上传后就能参加比赛。</p></div>"
     "<ul><li>活动时间：7月1日至8月31日</li><li>参加方式：录音后点击上传</li><li>奖品：精美绘本一套</li></ul>"
     "<a class=\"button\" href=\"/web/site\">了解更多</a>"},
    {"/web/mama", "妈妈圈",
     "<header>妈妈圈</header><p>妈妈们在这里分享育儿心得和睡前故事。</p>"
     "<div class=\"card\"><p><b>今日话题</b>：孩子最喜欢哪个睡前故事？</p></div>"
     "<a class=\"button\" href=\"/web/activity\">看看最新活动</a>"},
    {"/web/site", "官方网站",
     "<header>故事应用</header><p>给孩子听的好故事：儿歌、童话、国学、英语启蒙。</p>"
     "<p>每天更新，免费收听，支持下载后离线播放。</p><a class=\"button secondary\" "
     "href=\"/web/mama\">妈妈圈</a>"},
    // The about page's and the feedback page's links (the program points the app's addresses here).
    {"/web/weibo/tencent", "腾讯官方微博",
     "<header>腾讯官方微博</header><p>关注我们，第一时间收到新故事上架和活动的消息。</p>"
     "<div class=\"card\"><p><b>最新</b>：暑期讲故事大赛开始啦！</p></div>"
     "<a class=\"button\" href=\"/web/activity\">看看活动</a>"},
    {"/web/weibo/sina", "新浪官方微博",
     "<header>新浪官方微博</header><p>关注我们，第一时间收到新故事上架和活动的消息。</p>"
     "<div class=\"card\"><p><b>最新</b>：每晚八点，睡前故事准时更新。</p></div>"
     "<a class=\"button\" href=\"/web/site\">官方网站</a>"},
    {"/web/faq", "常见问题",
     "<header>常见问题</header><ul><li>故事下载后可以离线收听。</li>"
     "<li>在设置里可以只在 Wi-Fi 下下载。</li><li>录音保存在“我的”里的本地录音。</li></ul>"
     "<a class=\"button secondary\" href=\"/web/site\">官方网站</a>"},
    {"/tour", "网页示例",
     "<header>网页示例</header><p>这是在应用内打开的网页。</p>"
     "<div class=\"card\"><img src=\"/images/home/banner_1.png\" alt=\"新故事\"><p>新故事上架</p></div>"
     "<a class=\"button\" href=\"/web/activity\">活动介绍</a>"},
};

} // namespace

std::string WebPages::signInPage(const std::string& title, const std::string& prompt,
                                 const std::string& button, const std::string& approveHref,
                                 const std::string& secondButton, const std::string& secondHref) {
    // approveHref is escaped as well because it stands inside a quoted attribute: an & between its
    // query parameters is written as an entity, and the browser reads it back as &.
    std::string body = "<header>" + core::htmlEscape(title) + "</header><p>" + core::htmlEscape(prompt) +
                       "</p><a class=\"button\" href=\"" + core::htmlEscape(approveHref) + "\">" +
                       core::htmlEscape(button) + "</a>";
    // The label alone decides: a secondHref without a secondButton is ignored.
    if (!secondButton.empty()) {
        body += "<a class=\"button secondary\" href=\"" + core::htmlEscape(secondHref) + "\">" +
                core::htmlEscape(secondButton) + "</a>";
    }
    return page(title, body);
}

std::string WebPages::errorPage(const std::string& title, const std::string& message) {
    // The title goes in unescaped because page() escapes it; doing so here too would show entities
    // in the title.
    return page(title, "<p>" + core::htmlEscape(message) + "</p>");
}

std::string WebPages::personPage(const std::string& name, const std::string& picturePath,
                                 const std::string& intro, const std::vector<std::string>& lines) {
    std::string body = "<header>" + core::htmlEscape(name) +
                       "</header><div class=\"card\"><img class=\"portrait\" src=\"" +
                       core::htmlEscape(picturePath) + "\" alt=\"" + core::htmlEscape(name) + "\"><p>" +
                       core::htmlEscape(intro) + "</p></div>";
    // Without lines the list is left out, so no empty list takes up space on the page.
    if (!lines.empty()) {
        body += "<ul>";
        for (const auto& line : lines)
            body += "<li>" + core::htmlEscape(line) + "</li>";
        body += "</ul>";
    }
    return page(name, body);
}

std::string WebPages::infoPage(const std::string& path) {
    // The match is exact, so "/web/site?x=1" or "/web/site/" finds nothing and gives the empty
    // string.
    for (const auto& info : kInfoPages) {
        if (path == info.path) return page(info.title, info.body);
    }
    return {};
}

void WebPages::install(ContentServer& server) {
    for (const auto& info : kInfoPages) {
        // Built once at registration and copied into the handler, which outlives this loop; every
        // request then gets the same text.
        const std::string html = page(info.title, info.body);
        server.handle("GET", info.path, [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
    }
    // A page that redirects to itself for ever (a misconfigured site): a browser must give up and say so.
    // With "left=N" (N up to 99) it redirects N more times, to itself with N - 1, then shows a page.
    server.handle("GET", kRedirectLoopPath, [](const httplib::Request& req, httplib::Response& res) {
        // Without "left" the page points at its own plain address, so the redirects have no end.
        std::string location = kRedirectLoopPath;
        if (req.has_param("left")) {
            const std::string left = req.get_param_value("left");
            // These checks must come before stoi, which throws on text without digits. "-1" fails
            // on its sign and "100" on its length, so n is 0 to 99.
            if (left.empty() || left.size() > 2 ||
                left.find_first_not_of("0123456789") != std::string::npos) {
                res.status = 400;
                return;
            }
            const int n = std::stoi(left);
            // Ends the countdown: "left=2" leads to "left=1", then to "left=0", which shows this
            // page after two redirects.
            if (n == 0) {
                res.set_content(page("到了", "<p>转了几次，到了。</p>"), "text/html; charset=utf-8");
                return;
            }
            location += "?left=" + std::to_string(n - 1);
        }
        res.status = 302;
        res.set_header("Location", location);
        res.set_content("<html><body>Moved</body></html>", "text/html; charset=utf-8");
    });
}

} // namespace content_server
