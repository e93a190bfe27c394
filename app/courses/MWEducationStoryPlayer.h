#pragma once
// MWEducationStoryPlayer: the story half that both course pages share (the audio course page and the
// video course page): the page's story player (flag 3, one story at a time, kept in the play cache and
// registered with the player facade while it exists), the row of the story last started, the remote
// controls for that player, and the story menu's effects (favourite, download, add to a custom list).
//
//     stories_.clickPlay(index, course->courseArray());    // a row's small button
//     int32_t rowState = stories_.audioState();            // what the started row shows
//     stories_.onePress(story, page);                      // the row's menu button opens the menu
//     stories_.selectEvent(menu, functionType, page);      // the menu's answer
//
// The page owns this object and draws the rows; this object never touches the table.
//
// The favourite step acts on the library's answer: when the favourites are full the library refuses the
// addition (with its own limit alert) and then the story's favourite mark stays, and no toast or report
// follows. A removal is always accepted.
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/common/MWNewStoryMenuView.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Application.h"

class MWAStory;
class MWCourse;
class MWStoryPlayerAction;

namespace ui {
class NavigationController;
class TableView;
class ViewController;
} // namespace ui

class MWEducationStoryPlayer {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;

    // Menu function types of the story menu the course pages answer.
    enum FunctionType : int32_t {
        FunctionFavorite = 6,
        FunctionDownload = 7,
        FunctionAddToList = 8,
        FunctionRemoveFavorite = 11
    };

    // Toast texts ("%@" is the story's name).
    static constexpr const char* kToastFavoriteAdded = "已经将故事《%@》添加到喜欢列表！";
    static constexpr const char* kToastFavoriteRemoved = "已经将故事《%@》从喜欢列表移除！";
    static constexpr const char* kToastDownloadQueued = "《%@》成功加入下载队列～\n请在“我“中查看";

    MWEducationStoryPlayer() = default;
    ~MWEducationStoryPlayer();
    MWEducationStoryPlayer(const MWEducationStoryPlayer&) = delete;
    MWEducationStoryPlayer& operator=(const MWEducationStoryPlayer&) = delete;

    // The story player, or null when no story was started (or it was stopped).
    const std::shared_ptr<MWStoryPlayerAction>& player() const { return player_; }
    // The row of the story last started, -1 when none.
    int32_t playIndex() const { return playIndex_; }
    void setPlayIndex(int32_t index) { playIndex_ = index; }

    // Unregisters the story player from the facade, stops and cancels it; it becomes absent.
    void stopOtherPlayer();

    // What a row's small button asks for. The same row again (not negative): playPause of the story
    // player, answers false. Otherwise: every story's isPlaying becomes false, the old player stops,
    // playIndex becomes the index, and for an index inside the list a new player starts that one story
    // (registered with the facade, "MWStat_4_4_education_tuijian_play" with the story's id); answers true
    // (the page then resets its rows).
    bool clickPlay(int32_t index, const Stories& stories);

    // The row state the story player's state shows: 1 playing, 2 loading, 3 paused or stopped; nothing
    // without a story player.
    std::optional<int32_t> audioState() const;

    // A remote-control event for `target` (the page picks the target): play (100: resume when paused),
    // pause, stop, play-pause, next or previous then play. Other events are ignored.
    static void remoteControl(const std::shared_ptr<MWStoryPlayerAction>& target, const ui::Event& event);

    // The menu type of a story's menu: 27/28 for a video story (stored or downloading / neither);
    // 23, 24, 25, 26 for an audio story by stored-or-downloading and favourite.
    static int32_t menuTypeForStory(const MWAStory& story);
    // Builds and shows the story's menu (the previous one's delegate cleared); answers the new menu.
    std::shared_ptr<MWNewStoryMenuView>
    onePress(const std::shared_ptr<MWAStory>& story,
             const std::weak_ptr<MWNewStoryMenuViewSelectDelegate>& delegate,
             const std::shared_ptr<MWNewStoryMenuView>& previous);
    // The menu's answer for its userInfo story. `navigation` pushes the custom-list chooser; `table` is
    // reloaded 0.1 s after a download was queued (a delayed call on the table, not on the page: leaving
    // the page does not cancel it; the table is not retained).
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType,
                     const std::shared_ptr<ui::NavigationController>& navigation,
                     const std::weak_ptr<ui::TableView>& table);

    // ---- Sharing the course (both pages) ----
    // The share panel's target `tag` for the course: 889 WeChat friend, 890 WeChat moments, 891 QQ (each
    // only when the client allows it; otherwise its own alert and nothing more), 892 Qzone, 893 Sina Weibo
    // and 894 Tencent Weibo (presented from `screen`), 895 a text message (composed with `composeDelegate`
    // and presented from `screen`). Each target that went ahead is reported as `eventName` with its label
    // ("WeiChat", "WeiFriend", "QQ", "QQZEONE", "SinaWB", "TencentWB", "SMS"); answers whether it did.
    static bool shareCourse(int tag, const MWCourse& course,
                            const std::shared_ptr<ui::ViewController>& screen, const char* eventName,
                            const std::weak_ptr<sdk::MessageComposeDelegate>& composeDelegate);
    // The composer ended: a sent message counts as a share ("shareCountReport"); the composer leaves.
    static void messageComposeFinished(sdk::MessageComposer& composer, sdk::MessageComposeResult result);

private:
    void toggleFavorite(const std::shared_ptr<MWAStory>& story, int32_t functionType);
    void download(const std::shared_ptr<MWAStory>& story, const std::weak_ptr<ui::TableView>& table);

    std::shared_ptr<MWStoryPlayerAction> player_;
    int32_t playIndex_ = -1;
};
