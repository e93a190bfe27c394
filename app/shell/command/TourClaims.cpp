/*
 * Maps a step name to a list of short claims about what the screen should show, and tests such
 * claims against the live view tree. The caller looks up a step with claimsOf and passes the list
 * to checkClaims, which sorts the failures and the "?" claims into a ClaimCheck. Each claim is
 * answered by a fresh walk over the application's windows, so nothing is cached between claims and
 * the answer reflects the screen at that moment. A claim's leading characters select the test: "!"
 * negates, "@" compares a class name, "~" looks for part of a text, and no prefix asks for the
 * exact text.
 */
#include "app/shell/command/TourClaims.h"

#include <map>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

namespace {

// Texts are the app's own words where a screen has them (names from the sample catalogue change with it);
// classes say which screen it is where the screen is pictures.
const std::map<std::string, std::vector<std::string>>& claimTable() {
    // Built on the first call and never deleted, so pointers into it stay good even while other
    // statics are destroyed at exit. Step names must be unique: a map keeps only one of two
    // entries with the same key and reports nothing.
    static const auto* table = new std::map<std::string, std::vector<std::string>>{
        {"welcome-first-page", {"@MWNewSplash40View"}},
        {"welcome-last-page", {"@MWNewSplash40View"}},
        {"after-welcome", {"!@MWNewSplash40View"}},
        {"splash", {"@MWSplashView"}},
        {"after-splash", {"!@MWSplashView"}},
        {"age-confirm", {"@MWAgeConfirmView", "输入宝宝生日，获得精准的资源推荐"}},
        {"age-confirmed", {"!@MWAgeConfirmView", "@MWStoryCategoryCell", "年龄"}},
        {"tab-home", {"@MWNewHomeCell", "大家都在听"}},
        {"tab-category", {"@MWStoryCategoryCell", "年龄"}},
        {"tab-babyshow", {"@MWBabyshowHomeCell", "宝贝秀"}},
        {"tab-mypage", {"我喜欢", "自定义列表", "最近播放", "未登录"}},
        {"playing-page", {"@MWAnimationView", "普通模式"}},
        {"tab-playing-button", {"!@MWAnimationView", "?@MWMelodyView"}},
        {"my-stories-local", {"本地音频", "@MWMyPageStoryCell", "00:03"}},
        {"custom-lists", {"自定义列表", "创建自定义列表"}},
        {"custom-list", {"睡前故事", "@MWMyPageStoryCell"}},
        {"downloading", {"正在下载", "点击继续", "全部开始", "全部暂停", "全部删除"}},
        {"downloading-done", {"正在下载", "!点击继续"}},
        {"courses", {"课程", "提意见", "@MWGetCoursesCell", "~次播放"}},
        {"course-audio", {"内容详情", "返回", "~播放次数"}},
        {"course-video", {"内容详情", "@VideoPlayerView"}},
        {"age-chooser", {"@MWAgeSelectCell", "5-6"}},
        {"age-chosen", {"!@MWAgeSelectCell", "5-6", "年龄"}},
        {"birthday-page", {"@MWAgeConfirmView"}},
        {"category-tab", {"@MWStoryCategoryCell", "5-6"}},
        {"category", {"@MWCategoryCell", "@MWRecommendCell", "~个故事"}},
        {"album", {"@MWOneBookStorysCell", "全部下载", "收藏列表"}},
        {"album-playing", {"@MWAnimationView", "普通模式"}},
        {"home-entries", {"@MWNewHomeCell", "@MWPageView", "每天都有新故事", "大家都在听"}},
        {"home-banner-link", {"@MWWebView"}},
        {"home-deep-link", {"@MWWebView"}},
        {"discover-newest", {"最新上架", "@MWNewestStoryCell", "~更新"}},
        {"discover-search", {"@MWBSearchBar", "取消", "换一批", "@MWOneBookStorysCell"}},
        {"discover-rank", {"周排行榜", "@MWRankStoryCell", "~播放"}},
        {"discover-rank-playing", {"周排行榜", "@MWRankStoryCell"}},
        {"discover-collection", {"@MWOneBookStorysCell", "全部下载", "收藏列表"}},
        {"playing-lyrics", {"@MWLRCShowView"}},
        {"playing-picture", {"@MWAnimationView", "!@MWLRCShowView"}},
        {"playing-playlist", {"@MWNormalPlaylistCell"}},
        {"radio", {"电台", "正在直播", "更多电台"}},
        {"radio-on-air", {"正在直播", "午后儿歌"}},
        {"radio-list", {"@MWRadioCell", "儿歌电台", "晚安电台"}},
        {"video-view", {"@VideoContentView"}},
        {"video-controls", {"@FullScreenView", "@MWVideoProgressView"}},
        {"signin-page", {"QQ登录", "授权并登录", "取消"}},
        {"signed-in", {"!授权并登录"}},
        {"my-tab", {"我喜欢", "!未登录", "小星星"}},
        {"my-babyshow", {"?我的宝贝秀", "点击讲个故事", "~我的作品", "我的照片墙"}},
        {"weibo-signin", {"微博登录", "授权故事应用访问你的微博帐号"}},
        {"weibo-compose", {"@TextView", "~还能输入"}},
        {"weibo-sent", {"!微博登录", "!~还能输入"}},
        {"record-recording", {"录音", "05:00", "@MWRecordProgressView"}},
        {"record-confirm", {"录音确认", "重录", "保存", "添加背景音乐"}},
        {"record-music", {"录音确认", "森林"}},
        {"record-local-play", {"小红帽", "上传", "参赛", "分享"}},
        {"settings", {"设置", "常用设置", "功能开关", "意见反馈", "关于蓝豆豆呀"}},
        {"settings-wifi-only", {"常用设置", "仅Wifi网络下载故事", "@MWSettingCell"}},
        {"settings-about", {"关于", "联系我们", "服务声明", "~v"}},
        {"settings-feedback", {"意见反馈", "发送", "@TextField"}},
        {"settings-apps", {"父母必备", "@MWSoftWareCell"}},
        {"message-centre", {"消息中心", "清空", "@MWMessageCenterCell", "评论了你:"}},
        {"comment-list", {"评论", "@MWCommentCell"}},
        {"recordings-page", {"点击这里讲个故事", "小红帽", "已上传"}},
        {"contests", {"@MWGVMatchCell"}},
        {"companion-playing", {"@MWAnimationView"}},
        {"companion-picker", {"@MWZireSuitCellView"}},
        {"companion-suit-3", {"@MWAnimationView", "!@MWZireSuitCellView"}},
        {"companion-back-to-normal", {"!@MWAnimationView", "我喜欢"}},
        {"babyshow-tab", {"@MWBabyshowHomeCell", "@MWGVRankClassStoryMetaCell"}},
        {"rank-list", {"@BGVHotTowerTopCell", "~岁"}},
        {"activity-zone", {"活动专区", "@MWActivityZoneCell", "查看详情"}},
        {"my-show-page", {"?我的宝贝秀", "~我的作品", "我的照片墙"}},
        {"profile-region-picker", {"宝贝信息设定", "@MWRegionPickerView", "中国"}},
        {"recordings-menu", {"删除", "重命名", "分享", "参加比赛"}},
        {"recordings-rename-dialog", {"@TextField", "故事名称已经存在", "取消", "完成"}},
        {"recordings-share-panel", {"分享到", "微信好友", "朋友圈", "QQ好友", "新浪微博"}},
        {"contest-popup", {"请选择一个要参加的比赛", "@MWPopActivityCell", "详情>>"}},
        {"entry-page", {"@MWPlayViewPersonInfoView", "@MWSocialView", "评论", "暂停"}},
        {"entry-praised", {"@MWSocialView", "113"}},
        {"entry-author", {"@MWSomebodyHeaderView", "~我的作品", "@MWOtherPersonalCell"}},
        {"scene-update", {"@MWSceneUpdateCell", "@MWSceneTab"}},
        {"scene-manager", {"@MWSceneTab"}},
        {"riddles", {"@MWRiddleAnswerView", "西瓜", "蝴蝶", "小狗"}},
        {"contest-page", {"比赛简介", "@BGVTabView", "@BGVAllListCell"}},
        {"contest-page-overall", {"比赛简介", "@MWMatchTotalView"}},
        {"contest-detail", {"比赛详情", "@MWCustomLabel"}},
        {"back-from-background", {"@MWNewHomeCell", "大家都在听"}},
    };
    return *table;
}

// Folds "no text" and "empty text" into one empty string, which is why holds has to rule out an
// empty exact-text claim itself.
std::string textOf(ui::View& view) {
    return ui::TestDriver::textOf(view).value_or("");
}

// Every view on screen, walked from the windows with the visible part of each (in screen points).
template <typename F> void forEachOnScreen(ui::View& view, const ui::Rect& visible, const F& f) {
    // Returning here drops the whole subtree, so children of a hidden or nearly transparent view
    // are never visited. Alpha is tested view by view, not multiplied down from the ancestors.
    if (view.isHidden() || view.alpha() < 0.01) return;
    const ui::Rect frame = view.convertRect(view.bounds(), nullptr);
    const ui::Rect shown = frame.intersection(visible);
    // A view scrolled fully outside the visible part, or one with no area, is not reported, but
    // its children may still be.
    if (shown.width() > 0 && shown.height() > 0) f(view);
    // Only a clipping view narrows the area for its children. With a visible x range of 0 to 320
    // and a clipping parent at 100 to 200, a child at 250 to 300 is skipped; under a non-clipping
    // parent the same child is reported.
    const ui::Rect inner = view.clipsToBounds() ? shown : visible;
    if (inner.width() <= 0 || inner.height() <= 0) return;
    for (const auto& sub : view.subviews())
        forEachOnScreen(*sub, inner, f);
}

bool holds(const std::string& claim) {
    // The negation must wrap the whole search: "!@X" holds only if no visible view is an X. Tested
    // per view, it would hold as soon as one view differed. With no windows, a negated simple
    // claim holds and a plain one fails.
    if (claim.starts_with("!")) return !holds(claim.substr(1));
    bool found = false;
    const ui::Rect screen = ui::Screen::main().bounds();
    for (auto& window : ui::Application::shared().windows()) {
        // Pending layout is applied first, because the walk decides visibility from the frames.
        window->layoutIfNeeded();
        forEachOnScreen(*window, screen, [&](ui::View& view) {
            // The walk can't be stopped early, so this keeps a match from being overwritten by the
            // next view that doesn't match.
            if (found) return;
            if (claim.starts_with("@")) {
                found = view.className() == claim.substr(1);
            } else if (claim.starts_with("~")) {
                // Suits texts with a changing part: "~个故事" matches "12个故事", which an exact claim
                // for "个故事" would not.
                found = textOf(view).find(claim.substr(1)) != std::string::npos;
            } else {
                found = !claim.empty() && textOf(view) == claim;
            }
        });
        if (found) break;
    }
    return found;
}

} // namespace

// Returns a pointer into the shared table, which the caller must not free, or null for a step that
// has no entry.
const std::vector<std::string>* claimsOf(const std::string& step) {
    auto it = claimTable().find(step);
    return it == claimTable().end() ? nullptr : &it->second;
}

// An empty list gives an empty result. Claims keep their listed order within each result list.
ClaimCheck checkClaims(const std::vector<std::string>& claims) {
    ClaimCheck check;
    for (const auto& claim : claims) {
        // "?" has to be taken off here, since holds would treat it as part of the text. Such a
        // claim never reaches unmet: "?@MWMelodyView" is filed as "@MWMelodyView" under knownMet
        // or knownUnmet. The rest may carry its own prefix, so "?!@X" works too.
        if (claim.starts_with("?")) {
            (holds(claim.substr(1)) ? check.knownMet : check.knownUnmet).push_back(claim.substr(1));
        } else if (!holds(claim)) {
            // Stored with its prefix, so a failed "!点击继续" can be told from a failed "点击继续".
            check.unmet.push_back(claim);
        }
    }
    return check;
}

} // namespace tour
