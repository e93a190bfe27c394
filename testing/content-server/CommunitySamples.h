#pragma once
// The content-server program's fuller community samples (SampleDataOptions::fullCommunity), enough to
// page through on every screen that lists them:
// - a new user's message centre: kMessages messages (comments and replies on the user's recordings,
//   system notices), which the message servant hands out kMessagePage at a time, newest first;
// - every recording's comments: commentCount() of them (kSampleRecording has kMostComments), which the
//   comment list answers kCommentPage at a time after the "last" id it is given, newest first, some of
//   them replies to older ones;
// - every user's photo wall: 3 to 7 photos (the first is the cover) from a pool of kWallPictures
//   generated pictures, children's drawings and scenes, each as a full picture "<stem>.png" (480 by 480)
//   and an icon "<stem>_icon.png" (210 by 210) under "images/photowall/".
// Senders and commenters are the contest's children (ContestCatalogue's authors) with their avatars; the
// texts are Chinese. Tests' servers keep the few fixed samples of the servants unless they ask for these.
//
//     auto page = CommunitySamples::comments(7001, baseUrl, now); // newest first
//     for (const auto& photo : CommunitySamples::wall(5001)) ...  // {id, picture stem, cover}
//
// Pure functions of their arguments; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/CoverArt.h"

namespace content_server {

struct CommunitySamples {
    static constexpr size_t kMessages = 40;
    static constexpr size_t kMessagePage = 15;
    static constexpr size_t kCommentPage = 20;
    static constexpr int32_t kMostComments = 48;
    static constexpr uint32_t kWallPictures = 24;
    // Comments posted to the server get ids from here up, above every sample comment's id, so that a
    // posted comment never turns up again on a later page ("last" pages by falling ids).
    static constexpr int32_t kFirstPostedComment = 100000000;
    // The recordings the sample messages are about (the signed-in user's own).
    static constexpr int32_t kMessageRecordings[] = {7001, 7002, 7003};

    // The name of a sample recording of the user's (the story it reads), as notices and the recording's
    // page give it.
    static std::string recordingName(int64_t story);
    // A new user's messages, newest first, with the wire keys of the poll ("id" kMessages down to 1).
    static std::vector<core::Json> messages(const std::string& baseUrl, int64_t now);

    // How many comments a recording starts with: kMostComments for kMessageRecordings[0], 26 and 13 for the
    // other two, else 0 to 44 (none for about one in seven).
    static int32_t commentCount(int64_t story);
    // A recording's sample comments, newest first, with the wire keys of the list; ids fall from the
    // newest to the oldest and stay below kFirstPostedComment.
    static std::vector<core::Json> comments(int64_t story, const std::string& baseUrl, int64_t now);

    struct WallPhoto {
        uint32_t id = 0;
        std::string picture; // the pool picture's stem, relative to the data folder
        bool cover = false;
    };
    // A user's sample wall, newest first (the list's order); photo ids are unique across users.
    static std::vector<WallPhoto> wall(int64_t user);
    // The stem of pool picture k ("images/photowall/wall_<k>").
    static std::string wallPicture(uint32_t k);
    // The addresses of a pool picture: the full picture, and the icon address to which the app appends
    // the icon size ("…_icon.png?size=").
    static std::string photoUrl(const std::string& baseUrl, const std::string& stem);
    static std::string zoomUrl(const std::string& baseUrl, const std::string& stem);

    // Adds the pool's pictures (drawings and scenes, both sizes) to `covers`, as files under `dir`.
    static core::Status generatePictures(const std::string& dir, CoverArt::Batch& covers);
};

} // namespace content_server
