#pragma once
// The parts of the online entry page (MWNewGoodSoundPlayView): its state, its views and the delegate
// interfaces it answers. The page:
//
// - plays `playList[recordIndex]` (a network address only, never cached) when it is about to be shown
//   with isNeedPlaying set, or when playRecord() is called; the photos of the author run as a slideshow.
// - counters: an entry that passed review (verifyType 0) gets its counters read (511) each time it starts
//   playing, and its first started progress of each play counted (510); the merge rules are
//   MWEntryCounterMemory's. A praise (509) runs one at a time. An entry under review shows a disabled
//   counter bar, no comments and gets no counter requests.
// - shares count on the page only when the page itself started them (a share from another screen posts the
//   same notification and is not this entry's).
// - comments: the first page is loaded when an entry that passed review starts playing, further pages from
//   the load-more footer; an empty first page shows kNoCommentText under the author card; a failed load
//   leaves the list as it was. A sent comment shows at once on top with commentID -1 and its local tag,
//   and the poster's answer finds it again by that tag only: a comment sent for one entry is never shown
//   in another entry's list. Blank comments are refused; text longer than 140 UTF-16 units is cut.
//   The open input is a box 40 points high holding a growing text view (1 to 6 lines, 15 points) whose
//   Send key sends and never types a line break; it sits on the keyboard's top edge while the keyboard
//   shows (moving with the keyboard's duration and curve) and goes back to the bottom of the page when
//   it goes (which also ends the commenting under way). As the text view grows or shrinks the box grows
//   or shrinks upwards by as much, its bottom edge staying where it is.
// - the record pages' views: the title bar (MWNewRecordNavView, over the page; the system bar is hidden)
//   shows the entry's name and takes its white ground once the table is scrolled by kWhiteBarOffset or
//   more; the button bar (previous, play, next, with the loading ring) and the time strip with its slider
//   lie over the foot of the photos and hide 3.0 s after an entry starts (a tap on the photos toggles
//   them). The photos (320 points square) are the record pages' slideshow (MWRecordImageView), filled
//   anew for each entry: it changes pictures while the entry plays and the page shows, and rests while
//   it is paused or stopped. Previous and next move through the list (wrapping) with a 1.0 s guard
//   between uses; releasing the slider seeks within what is loaded (MWRecordPlayPageController::seekTarget);
//   an entry that plays to its end is followed by the next one (the last by the first).
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/community/MWShareView.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/contest/MWEntryCounterMemory.h"
#include "app/contest/entry/MWPlayViewPersonInfoView.h"
#include "app/contest/entry/MWSocialView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/GrowingTextView.h"
#include "platform/ui/TableView.h"

class MWActivityRecordPlayerAction;
class MWARGetInfoAction;
class MWARPraiseAction;
class MWARPlayCountAction;
class MWReportAudioAction;
class MWReportPhotoAction;
class MWGetCommentListAction;
class MWCommentData;
class MWListInfo;
class MWNetImageView;
class MWEntryPlayerDelegate;
class MWNewRecordNavView;
class MWPlayerFuctionView;
class MWRecordProgressView;
class MWRecordImageView;

// The action, table data-source and table delegates come with the list screen under the record play base.
class MWEntryPageDelegates : public MWsocialViewDelegate,
                             public MWPersonReportDelegate,
                             public MWShareViewDelegate,
                             public MWCommentCellDelegate,
                             public MWRecordFunctionDelegate,
                             public MWRecordImageViewDelegate,
                             public MWNewRecordNavViewDelegate {};

struct MWEntryPageState {
    static constexpr const char* kNoCommentText = "这个故事还没有评论哦,快来评论一下吧";
    static constexpr int kLoadMoreFooterTag = 8908241;
    static constexpr int kReportSheetTag = 1000000;
    static constexpr size_t kMaxCommentLength = 140;
    static constexpr double kHideBarsSeconds = 3.0;
    static constexpr double kButtonGuardSeconds = 1.0;
    // The table's scroll from which the title bar shows its white ground.
    static constexpr double kWhiteBarOffset = 260;
    static constexpr double kPhotoHeight = 320;
    static constexpr double kProgressTick = 0.25;
    static constexpr double kAuthorRowHeight = 95;
    static constexpr double kCommentRowHeight = 77;
    static constexpr double kInputBoxHeight = 40;
    static constexpr int kInputMaxLines = 6;
    static constexpr double kInputFontSize = 15;

    // Set by the opener.
    std::vector<std::shared_ptr<MWParticipatedData>> playList;
    int32_t recordIndex = 0;
    bool isGame = false;
    bool isActivity = false;
    uint32_t gameID = 0;
    uint32_t rankId = 0;
    bool isShowReport = true;
    bool isNeedPlaying = false;

    // Counters.
    MWEntryCounterMemory memory;
    MWCounterBarValues bar;
    std::shared_ptr<MWARGetInfoAction> infoAction;
    std::shared_ptr<MWARPraiseAction> praiseAction;
    std::shared_ptr<MWARPlayCountAction> playCountAction;
    std::shared_ptr<MWReportAudioAction> reportAudioAction;
    std::shared_ptr<MWReportPhotoAction> reportPhotoAction;
    bool isPraising = false;
    bool playCounted = false;    // the current play was counted (510 sent)
    bool playStarted = false;    // a play of the current entry was started
    bool buttonPressFlag = true; // previous and next are accepted

    // Sharing: the entry chosen for sharing and whether a share the page started is waiting to be counted.
    std::shared_ptr<MWParticipatedData> currentShareData;
    bool shareInFlight = false;

    // Comments.
    std::vector<std::shared_ptr<MWCommentData>> itemArray;
    int32_t countInNet = 0;
    std::shared_ptr<MWGetCommentListAction> action;
    std::shared_ptr<MWCommentData> currentData;
    int32_t inputEntryID = 0;
    std::string memoryString;
    bool isCommenting = false;
};

struct MWEntryPageViews {
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::View> headerView;
    std::shared_ptr<MWRecordImageView> photoView; // the author's photos as a slideshow
    std::shared_ptr<MWNewRecordNavView> navView;
    std::shared_ptr<MWPlayerFuctionView> functionView;
    std::shared_ptr<MWRecordProgressView> progressView;
    std::shared_ptr<ui::Button> joinButton;
    std::shared_ptr<MWSocialView> socialView;
    std::shared_ptr<MWPlayViewPersonInfoView> personView;
    std::shared_ptr<ui::Label> noCommentLabel;
    std::shared_ptr<ui::View> loadMoreFooter;
    std::shared_ptr<ui::View> backdrop;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::GrowingTextView> inputView;
    std::shared_ptr<ui::ActionSheet> reportSheet;
    std::shared_ptr<MWActivityRecordPlayerAction> player;
    std::shared_ptr<MWEntryPlayerDelegate> playerDelegate;
    core::Timer hideTimer;
    core::Timer buttonGuard;
    core::Timer progressTimer;
    core::ObserverToken shareToken;
    core::ObserverToken keyboardShowToken;
    core::ObserverToken keyboardHideToken;
    core::ObserverToken keyboardFrameToken;
    bool holdsRemoteControls = false;
};
