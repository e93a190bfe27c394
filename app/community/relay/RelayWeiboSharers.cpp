/*
 * Takes a share from the compose form to the service's reply. show() puts a starting text into the
 * item's custom value "status" and opens the form, sendForm() stores the edited text there, and
 * send() checks its length and picks a request by share type. That one value links the form, the
 * check and the request builders, so it has to be written before they run. RelaySina sends through
 * post() and judges replies in requestFinished(); RelayTencent sends through start(), whose Call
 * tag tells finished() which request was answered. A separate text scan finds a six-digit
 * verifier.
 */
#include "app/community/relay/RelayWeiboSharers.h"

#include <cctype>

#include "app/account/WebViewController.h"
#include "app/community/relay/RelayConfig.h"
#include "app/community/relay/SigMutableURLRequest.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Text.h"
#include "platform/core/Url.h"
#include "platform/net/HttpRequest.h"

namespace {

using relay_oauth::encode;

// Keeps the order of the fields and encodes the values only, so names must be plain literals that
// need no escaping. The "&" is added once the body has content: {"a","1"} and {"b","2"} give
// "a=1&b=2", and an empty list gives an empty body.
std::string weiboFormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += "&";
        body += name + "=" + encode(value);
    }
    return body;
}

// Builds the string from the iterator range, so zero bytes inside picture data are kept and the
// length stays exact. A C-string conversion would cut the picture at its first zero byte.
std::string weiboBytes(const std::vector<uint8_t>& data) {
    return std::string(data.begin(), data.end());
}

// Counts UTF-16 units, not bytes or visible characters. A character outside the Basic Multilingual
// Plane counts as two, so 70 such emoji fill the limit of 140 and 71 are refused. An empty status
// is refused as well.
bool weiboStatusLengthValid(const std::string& status) {
    const size_t length = core::utf16Length(status);
    return length >= 1 && length <= 140;
}

// Shared by both sharers. The "status" value must already be set, because the text view is filled
// from it.
template <class Sharer> void weiboShowForm(Sharer& sharer, std::shared_ptr<RelayWeiboForm> form) {
    auto picture = sharer.item().picture();
    // An item may come without a picture; the form then gets no picture but is still told below
    // that there is no attachment.
    if (picture) form->setPicture(picture);
    form->view();
    form->textView()->setText(sharer.item().customValueForKey("status"));
    form->setHasAttachment(picture != nullptr);
    // Refreshed after the text and the attachment flag are in place, so that the counter starts
    // from the form's final content.
    form->updateCounter();
    sharer.setViewControllers({form}, false);
    sharer.presentSharer();
}

} // namespace

// Each callback creates a new sharer for the item it is given, so the form and the request state
// of one share never carry over to the next. The names registered here are the same strings that
// sharerId() returns.
void RelayRegisterWeiboSharers() {
    Relay::registerSharer("RelaySina",
                          [](const RelayItem& item) { RelaySharer::shareItem(RelaySina::create(), item); });
    Relay::registerSharer(
        "RelayTencent", [](const RelayItem& item) { RelaySharer::shareItem(RelayTencent::create(), item); });
}

// ---- RelaySina ------------------------------------------------------------------------------------------

RelaySina::RelaySina() {
    // OAuth 2.0 needs only the authorize address here; the request-token and access-token
    // addresses that RelayTencent sets belong to OAuth 1.0a.
    consumerKey_ = relay_config::sinaAppKey();
    secretKey_ = relay_config::sinaAppSecret();
    authorizeCallbackURL_ = relay_config::storePageURL();
    authorizeURL_ = relay_config::sinaApiBase() + "/oauth2/authorize";
}

// Picks the starting text. A picture item with an address uses its text, a picture item without
// one uses its title, and a text item uses its text. Other share types return before a form is
// made. send() also comes here when the length check refuses the status.
void RelaySina::show() {
    if (item_.shareType == RelayItem::kImage) {
        item_.setCustomValue(item_.URL.empty() ? item_.title : item_.text, "status");
    } else if (item_.shareType == RelayItem::kText) {
        item_.setCustomValue(item_.text, "status");
    } else {
        return;
    }
    showSinaForm();
}

void RelaySina::showSinaForm() {
    // shared_from_this() requires that a shared_ptr already owns the sharer, which create()
    // guarantees. The form receives the sharer as its delegate, and form_ keeps the form reachable
    // through form().
    form_ = std::make_shared<RelaySinaForm>(std::static_pointer_cast<RelaySina>(shared_from_this()));
    weiboShowForm(*this, form_);
}

void RelaySina::sendForm(RelayWeiboForm& form) {
    // The edited text has to be stored before tryToSend(), since validate() and the request
    // builders read "status" from the item and not from the form.
    item_.setCustomValue(form.textView()->text(), "status");
    tryToSend();
}

bool RelaySina::validate() {
    return weiboStatusLengthValid(item_.customValueForKey("status"));
}

// Returns false only when the status length is refused and the form is requested again through
// show(). A picture share that fails for lack of a picture still returns true, because its error
// has already been reported.
bool RelaySina::send() {
    if (!validate()) {
        show();
        return false;
    }
    if (item_.shareType == RelayItem::kImage) {
        // A share that failed before anything was sent has had its alert; no indicator is left turning.
        if (!sendImageOauth2()) return true;
    } else {
        sendTextOauth2();
    }
    sendDidStart();
    return true;
}

// Common path of the Sina requests. The content type must describe the body exactly, including the
// boundary of a multipart body. The reply goes to requestFinished() or requestFailed().
void RelaySina::post(const std::string& path, const std::string& body, const std::string& contentType) {
    auto request = net::HttpRequest::create(relay_config::sinaApiBase() + path);
    request->setRequestMethod("POST");
    request->addRequestHeader("Content-Type", contentType);
    request->setPostBody(body);
    // The handlers hold the sharer weakly, so a pending request does not keep it alive, and a
    // reply that arrives after it is gone is dropped.
    auto weak = std::weak_ptr<RelaySina>(std::static_pointer_cast<RelaySina>(shared_from_this()));
    request->setCompletionHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) {
            self->requestFinished(r);
            // Called here and not inside requestFinished(), which has several early returns; this
            // way each handled reply is matched with the requestStarted() below.
            self->requestEnded();
        }
    });
    request->setFailedHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) {
            self->requestFailed(r);
            self->requestEnded();
        }
    });
    // Comes before the request is started, so that the start is on record before a handler can
    // call requestEnded().
    requestStarted();
    request->startAsynchronous();
}

// The address has priority: an item with both a URL and a picture is posted by address, and the
// picture itself is not uploaded. Only an item without a URL goes on to the multipart upload.
bool RelaySina::sendImageOauth2() {
    const std::string token = RelayCredentials::get(sharerId(), "accessToken").value_or("");
    const std::string status = item_.customValueForKey("status");
    if (!item_.URL.empty()) {
        post("/2/statuses/upload_url_text.json",
             weiboFormBody({{"access_token", token}, {"status", status}, {"url", item_.URL}}),
             "application/x-www-form-urlencoded");
    } else if (auto picture = item_.picture()) {
        // A fresh UUID makes it practically impossible for the delimiter to occur inside the
        // status or the picture bytes, where it would end a part early. The same string must
        // appear in the Content-Type header passed to post().
        const std::string boundary = "Boundary-" + MWUtilityClass::generateUuidString();
        std::string body;
        // Multipart values are written as they are. Percent-encoding them, as weiboFormBody() does
        // for the other requests, would make the escapes part of the posted text.
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"access_token", token},
                                          std::pair<std::string, std::string>{"status", status}}) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                    value + "\r\n";
        }
        // The blank line ends the part's headers and the picture bytes follow directly. The two
        // extra hyphens after the last boundary mark the end of the whole body.
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"image.png\"\r\n"
                "Content-Type: image/png\r\n\r\n" +
                weiboBytes(picture->pngData()) + "\r\n--" + boundary + "--\r\n";
        post("/2/statuses/upload.json", body, "multipart/form-data; boundary=" + boundary);
    } else {
        // Neither a picture nor its address: there is nothing to post.
        sendDidFailWithError(core::Error{kErrorDomain, kMissingPictureError,
                                         RelayLocalized("There was an error while sharing")});
        return false;
    }
    sendDidStart();
    return true;
}

// Used for items that are not pictures. A missing access token becomes an empty field, and the
// request is still sent.
void RelaySina::sendTextOauth2() {
    const std::string token = RelayCredentials::get(sharerId(), "accessToken").value_or("");
    post("/2/statuses/update.json",
         weiboFormBody({{"access_token", token}, {"status", item_.customValueForKey("status")}}),
         "application/x-www-form-urlencoded");
}

// Stores the account to follow in the item's custom values and reads it back for the body. As it
// goes through post(), the reply is judged by requestFinished() like that of a status; the
// "already followed" case there belongs to this call.
void RelaySina::followMeOauth2() {
    item_.setCustomValue(relay_config::sinaFollowScreenName(), "RelaySinaUserName");
    item_.setCustomValue(relay_config::sinaFollowUid(), "RelaySinaUserID");
    const std::string token = RelayCredentials::get(sharerId(), "accessToken").value_or("");
    post("/2/friendships/create.json",
         weiboFormBody({{"access_token", token},
                        {"uid", item_.customValueForKey("RelaySinaUserID")},
                        {"screen_name", item_.customValueForKey("RelaySinaUserName")}}),
         "application/x-www-form-urlencoded");
}

void RelaySina::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing, so an HTML page simply fails the object test below.
    const auto reply = core::Json::parse(request->responseString(), nullptr, false);
    const bool object = !reply.is_discarded() && reply.is_object();
    // The lookup is made only on an object, and hasError repeats that condition, so a discarded or
    // non-object reply never has its iterator read.
    const auto error = object ? reply.find("error") : reply.end();
    const bool hasError = object && error != reply.end();
    // Tested before the HTTP status, so this answer ends quietly whatever code it comes with. The
    // is_string() test must stay in front, because get<std::string>() throws on another JSON type;
    // an "error" that is a number or an object still counts as an error below.
    if (hasError && error->is_string() && error->get<std::string>() == "already followed") return;
    const int status = request->responseStatusCode();
    // Only a 2xx JSON object without "error" is a posted status: an error page is not a success.
    if (status >= 200 && status < 300 && object && !hasError) {
        sendDidFinish();
        return;
    }
    // Reached, for example, by a 200 reply whose body is "[]", by a 200 object that has "error",
    // and by a 403 reply with any body other than the "already followed" one.
    RelayActivityIndicator::displayCompleted("发送失败！");
}

void RelaySina::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    sendDidFailWithError(request->error());
}

// ---- RelayTencent ---------------------------------------------------------------------------------------

RelayTencent::RelayTencent() {
    consumerKey_ = relay_config::tencentAppKey();
    secretKey_ = relay_config::tencentAppSecret();
    authorizeCallbackURL_ = relay_config::storePageURL();
    // The three addresses serve the three steps of OAuth 1.0a: get a request token, let the user
    // authorize it, then exchange it for an access token.
    authorizeURL_ = relay_config::tencentOAuthBase() + "/cgi-bin/authorize";
    requestURL_ = relay_config::tencentOAuthBase() + "/cgi-bin/request_token";
    accessURL_ = relay_config::tencentOAuthBase() + "/cgi-bin/access_token";
}

// A picture item starts from its title; link, text and music items start from their text. Any
// other type returns without opening a form.
void RelayTencent::show() {
    switch (item_.shareType) {
    case RelayItem::kImage:
        item_.setCustomValue(item_.title, "status");
        break;
    case RelayItem::kLink:
    case RelayItem::kText:
    case RelayItem::kMusic:
        item_.setCustomValue(item_.text, "status");
        break;
    default:
        return;
    }
    showTencentForm();
}

void RelayTencent::showTencentForm() {
    form_ = std::make_shared<RelayTencentForm>(std::static_pointer_cast<RelayTencent>(shared_from_this()));
    weiboShowForm(*this, form_);
}

// As with RelaySina, the edited text must be in the item before tryToSend(), because the later
// steps read it from there.
void RelayTencent::sendForm(RelayWeiboForm& form) {
    item_.setCustomValue(form.textView()->text(), "status");
    tryToSend();
}

bool RelayTencent::validate() {
    return weiboStatusLengthValid(item_.customValueForKey("status"));
}

// The share type decides the endpoint. False means that the length was refused and show() was
// called again; a picture that could not be prepared returns true after its error has been
// reported.
bool RelayTencent::send() {
    if (!validate()) {
        show();
        return false;
    }
    switch (item_.shareType) {
    case RelayItem::kImage:
        // A share that failed before anything was sent has had its alert; no indicator is left turning.
        if (!sendImage()) return true;
        break;
    case RelayItem::kLink:
        sendImageWithUrl();
        break;
    case RelayItem::kMusic:
        sendMusicUrl();
        break;
    default:
        // Text items arrive here. The argument true marks this status as the share itself, so its
        // success calls sendDidFinish().
        sendStatus(true);
        break;
    }
    sendDidStart();
    return true;
}

// Common path of the Tencent requests. The Call value is copied into the completion handler, so
// several requests of one sharer, such as a picture upload and the status after it, can each be
// matched with the right handling in finished(). The sharer is held weakly, and a late reply to a
// destroyed one is dropped.
void RelayTencent::start(const std::shared_ptr<net::HttpRequest>& request, Call call) {
    auto weak = std::weak_ptr<RelayTencent>(std::static_pointer_cast<RelayTencent>(shared_from_this()));
    request->setCompletionHandler([weak, call](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) {
            self->finished(r, call);
            self->requestEnded();
        }
    });
    request->setFailedHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) {
            self->sendDidFailWithError(r->error());
            self->requestEnded();
        }
    });
    requestStarted();
    request->startAsynchronous();
}

namespace {

// Prepares a form request without starting it; start() adds the handlers and sends it. The body
// must already be encoded, and the timeout is in seconds.
std::shared_ptr<net::HttpRequest> weiboFormPost(const std::string& url, const std::string& body,
                                                double timeout) {
    auto request = net::HttpRequest::create(url);
    request->setRequestMethod("POST");
    request->addRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    request->setPostBody(body);
    request->setTimeOutSeconds(timeout);
    return request;
}

} // namespace

// completesShare is true for the item's own status and false for the one that finished() sends
// after a picture upload, whose success is not reported a second time.
void RelayTencent::sendStatus(bool completesShare) {
    const std::string url = relay_config::tencentApiBase() + "/api/t/add";
    const std::string status = item_.customValueForKey("status");
    // The signer is not given the body. It adds "clientip" and "content" to the signature by
    // itself, so a field or a fixed value changed in the body below must be changed in
    // signatureBaseString() too, or the signature no longer matches what is sent.
    auto signer = SigMutableURLRequest::withContent(url, consumer(), accessToken_, "", status);
    signer.setHTTPMethod("POST");
    signer.prepare();
    start(
        weiboFormPost(url, "clientip=127.0.0.1&content=" + encode(status) + "&" + signer.getURLParmas(), 20),
        completesShare ? Call::Status : Call::StatusOnly);
}

void RelayTencent::sendImageWithUrl() {
    item_.setCustomValue(item_.URL, "pic_url");
    const std::string url = relay_config::tencentApiBase() + "/api/t/add_pic_url";
    const std::string status = item_.customValueForKey("status");
    const std::string picUrl = item_.customValueForKey("pic_url");
    // Giving the signer an image address makes it include "pic_url" in the signature, in step with
    // the extra field in the body below.
    auto signer = SigMutableURLRequest::withContentImage(url, consumer(), accessToken_, "", status, picUrl);
    signer.setHTTPMethod("POST");
    signer.prepare();
    start(weiboFormPost(url,
                        "clientip=127.0.0.1&content=" + encode(status) + "&pic_url=" + encode(picUrl) + "&" +
                            signer.getURLParmas(),
                        20),
          Call::ImageWithUrl);
}

void RelayTencent::sendMusicUrl() {
    // The item's general URL is preferred, and musicURL is used only when that one is empty.
    item_.setCustomValue(item_.URL.empty() ? item_.musicURL : item_.URL, "music_url");
    const std::string url = relay_config::tencentApiBase() + "/api/t/add_multi";
    const std::string status = item_.customValueForKey("status");
    const std::string musicUrl = item_.customValueForKey("music_url");
    // The image address argument has no field in the body, but passing it gives the signer's
    // imageUrl_ a value. Without one, signatureBaseString() would take its plain content branch
    // and leave the music fields out of the signature.
    auto signer = SigMutableURLRequest::withMusic(url, consumer(), accessToken_, "", status, "", musicUrl,
                                                  item_.title, item_.author);
    signer.setHTTPMethod("POST");
    signer.prepare();
    start(weiboFormPost(url,
                        "format=json&content=" + encode(status) + "&clientip=127.0.0.1&music_url=" +
                            encode(musicUrl) + "&music_title=" + encode(item_.title) +
                            "&music_author=" + encode(item_.author) + "&" + signer.getURLParmas(),
                        20),
          Call::Music);
}

bool RelayTencent::sendImage() {
    auto picture = item_.picture();
    if (!picture) {
        // An image item without its picture has nothing to upload: an unsigned empty post would only be
        // refused, so the share fails here.
        sendDidFailWithError(core::Error{kErrorDomain, kMissingPictureError,
                                         RelayLocalized("There was an error while sharing")});
        return false;
    }
    // The upload carries a newly encoded JPEG at quality 1.0. If the encoding fails, its own error
    // is reported and nothing is sent.
    auto jpeg = picture->jpegData(1.0);
    if (!jpeg) {
        sendDidFailWithError(jpeg.error());
        return false;
    }
    const std::string url = relay_config::tencentApiBase() + "/api/t/add_pic";
    const std::string status = item_.customValueForKey("status");
    auto signer = SigMutableURLRequest::withContent(url, consumer(), accessToken_, "", status);
    signer.setHTTPMethod("POST");
    const std::string boundary = "Boundary-" + MWUtilityClass::generateUuidString();
    // Must be set before signing: the multipart type tells the signer to take no parameters from a
    // body. The signature therefore covers "clientip", "content" and the OAuth fields, but not the
    // "pic" part.
    signer.setValueForHTTPHeaderField("multipart/form-data; boundary=" + boundary, "Content-Type");
    signer.prepare();
    const std::string fields = "clientip=127.0.0.1&content=" + encode(status) + "&" + signer.getURLParmas();
    std::string body;
    // The fields are first built as an encoded query and then split into parts. Each value is
    // unescaped because multipart carries plain text; a value that cannot be unescaped is sent as
    // it stands.
    for (const auto& [name, value] : relay_oauth::splitQuery(fields)) {
        body += "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                core::url::percentUnescape(value).value_or(value);
    }
    body += "\r\n--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"image.png\"\r\n"
            "Content-Type: \"application/octet-stream\"\r\n\r\n" +
            weiboBytes(*jpeg) + "\r\n--" + boundary + "--\r\n";
    auto request = net::HttpRequest::create(url);
    request->setRequestMethod("POST");
    request->addRequestHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request->setPostBody(body);
    request->setTimeOutSeconds(20);
    // Closed with the final delimiter: a body that ends on an open part is refused by strict parsers.
    start(request, Call::Image);
    return true;
}

void RelayTencent::followMe() {
    item_.setCustomValue(relay_config::tencentFollowName(), "followMe");
    const std::string url = relay_config::tencentApiBase() + "/api/friends/add";
    auto signer = SigMutableURLRequest::withFriendName(url, consumer(), accessToken_, "",
                                                       item_.customValueForKey("followMe"));
    signer.setHTTPMethod("POST");
    signer.prepare();
    // getURLParmas() already writes "format" and "name" for a friend request, so no fields are put
    // in front of the fragment as in sendStatus().
    const std::string fragment = signer.getURLParmas();
    auto request = net::HttpRequest::create(url + "?" + fragment);
    request->setRequestMethod("POST");
    request->setPostBody(fragment);
    request->setTimeOutSeconds(signer.timeoutInterval());
    start(request, Call::Follow);
}

// Searches the text without parsing JSON, so the marker must occur exactly, with no space after
// the colon. In {"error":"bad"} the marker is at 1 and is 9 characters long, so the text starts at
// 10, ends before the quote at 13 and gives "bad". Without a closing quote the rest of the reply
// is returned.
std::string RelayTencent::errorTextOf(const std::string& reply) {
    static const std::string kMarker = "\"error\":\"";
    const auto at = reply.find(kMarker);
    if (at == std::string::npos) return "Unknown Error";
    const auto start = at + kMarker.size();
    const auto end = reply.find('"', start);
    return reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Handles replies by the kind of request. Codes below 400 count as success, redirects included.
// Failed picture, link and music posts are reported without an error text; failed status and
// follow calls pass on the text found in the reply.
void RelayTencent::finished(const std::shared_ptr<net::HttpRequest>& request, Call call) {
    const bool ok = request->responseStatusCode() < 400;
    const std::string reply = request->responseString();
    switch (call) {
    case Call::ImageWithUrl:
    case Call::Music:
        if (ok) {
            sendDidFinish();
        } else {
            sendDidFailWithError(std::nullopt);
        }
        return;
    case Call::Image: {
        if (!ok) {
            sendDidFailWithError(std::nullopt);
            return;
        }
        // The upload alone completes the share. The status sent below is an addition, and its
        // success is silent.
        sendDidFinish();
        // The tags are searched in a lower-case copy so that "<URL>" is found too. The copy is
        // changed byte by byte and keeps its length, so its positions are valid in reply, from
        // which the address is cut with its original case. For "<URL>abc</URL>", open is 0 and
        // close is 8, and substr(5, 3) gives "abc".
        std::string lower = reply;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto open = lower.find("<url>");
        const auto close = open == std::string::npos ? std::string::npos : lower.find("</url>", open + 5);
        if (close != std::string::npos) {
            item_.setCustomValue(
                item_.customValueForKey("status") + " " + reply.substr(open + 5, close - open - 5), "status");
            sendStatus(false);
        }
        return;
    }
    case Call::Status:
    case Call::StatusOnly:
    case Call::Follow:
        if (ok) {
            // The item's own status call completes the share; the follow and the status that follows a
            // picture upload report nothing.
            if (call == Call::Status) sendDidFinish();
            return;
        }
        const std::string text = errorTextOf(reply);
        // This text asks for a new sign-in instead of showing an error; other texts are shown as
        // they came.
        if (text == "Invalid / used nonce") {
            sendDidFailShouldRelogin();
        } else {
            sendDidFailWithError(core::Error{kErrorDomainTencent, 2, text});
        }
        return;
    }
}

// ---- RelaySinaUtils -------------------------------------------------------------------------------------

std::optional<std::string> RelaySinaUtils::getOAuthVerifier(const WebViewController& webView) {
    return verifierInText(webView.pageText());
}

// Counts the digits in a row and decides only at the byte that ends the run. In "PIN 123456." the
// full stop is at 10 with six digits counted, so the result starts at 4. In "1234567 " the count
// is 7, which is no match, and the search goes on behind it. Bytes of non-ASCII characters count
// as non-digits and end a run as well.
std::optional<std::string> RelaySinaUtils::verifierInText(std::string_view text) {
    size_t digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= '0' && byte <= '9') {
            ++digits;
            continue;
        }
        if (digits == 6) return std::string(text.substr(i - 6, 6));
        digits = 0;
    }
    return std::nullopt;
}
