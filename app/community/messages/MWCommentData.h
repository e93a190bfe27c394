#pragma once
// MWCommentData: one comment on a recording (addressed by its story id), as the comment list (command 530)
// gives it or as a screen echoes a comment the user has just posted (commentID -1 until the server answers
// with the id; the echo's `tag` finds it again).
//
// message() shows a reply as "回复<name>:<text>"; numLineOfText() lays that text out in the system font 14
// within 240 x 480 points and keeps the size in textRect().
//
// Thread contract: main thread (layout uses the UI fonts); a plain record otherwise.
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/ui/Geometry.h"

class MWCommentData {
public:
    // The server's deletion states whose comments are not shown.
    static bool isDeleted(int delReason) { return delReason == 1 || delReason == 100; }
    static constexpr int kNoTag = INT_MAX;

    // The text shown: with the reply prefix when reply_userName is not empty.
    std::optional<std::string> message() const;
    const std::optional<std::string>& storedMessage() const { return message_; }
    void setMessage(std::optional<std::string> m) { message_ = std::move(m); }

    int32_t commentID = 0;
    int32_t userID = 0;
    std::optional<std::string> userName;
    std::optional<std::string> userIcon;
    int32_t reply_commentID = 0;
    int32_t reply_userID = 0;
    std::optional<std::string> reply_userName;
    uint32_t createTime = 0;
    int delReason = 0;
    int tag = kNoTag;

    int numLineOfText();
    ui::Size textRect() const { return textRect_; }

    // One comment of a list reply: typed reads (a missing or wrong-typed value reads as 0 or none; numbers
    // beyond 32 bits saturate).
    static std::shared_ptr<MWCommentData> fromDictionary(const core::Json& entry);

private:
    std::optional<std::string> message_;
    ui::Size textRect_;
};
