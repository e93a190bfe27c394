#pragma once
// MWSocialView: the counter bar of the online entry page (its table's section header, 320 x 38). Four
// items left to right, 80 points each: listens, shares, praises, comments, each an icon over its count.
// Shares, praises and comments take taps and report them to socialViewDelegate; listens does not.
//
//     auto bar = std::make_shared<MWSocialView>(ui::Rect{0, 0, 320, 38});
//     bar->setSocialViewDelegate(page);
//     bar->setListenCount(n); ...; bar->showSocialView();
//
// Counts of 99999 and more show as "99999+". While isAuditing (the entry is under review) the three
// tappable items take no taps and the praise item cannot change. An item that is "done" shows its done
// icon and (except listens) takes no taps. The item animation grows the icon three times over 0.5 s and
// back over 0.5 s on the clock; the praise animation that follows a tap ends in the praise item's done state.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// All optional.
class MWsocialViewDelegate {
public:
    virtual ~MWsocialViewDelegate() = default;
    virtual void shareClicked() {}
    virtual void praiseClicked(const ui::ViewPtr& praiseIcon) { (void)praiseIcon; }
    virtual void commentClicked(const ui::ViewPtr& commentIcon) { (void)commentIcon; }
};

class MWSocialView : public ui::View {
public:
    static constexpr int kListenIconTag = 5555;
    static constexpr int kListenLabelTag = 6666;
    static constexpr int kShareIconTag = 7777;
    static constexpr int kShareLabelTag = 8888;
    static constexpr int kPraiseIconTag = 9999;
    static constexpr int kPraiseLabelTag = 100000;
    static constexpr int kCommentIconTag = 111111;
    static constexpr int kCommentLabelTag = 222222;
    static constexpr double kItemWidth = 80;
    static constexpr double kHeight = 38;
    static constexpr double kZoomHalfSeconds = 0.5;
    static constexpr int64_t kCountShownLimit = 99999;
    // The items' names for tools that tap by text (the bar shows only pictures and numbers).
    static constexpr const char* kListenName = "收听";
    static constexpr const char* kShareName = "分享";
    static constexpr const char* kPraiseName = "赞";
    static constexpr const char* kCommentName = "写评论";

    explicit MWSocialView(ui::Rect frame = {0, 0, 320, kHeight});

    // "%d" below 99999, else "99999+".
    static std::string countText(int64_t count);

    // Lays out the bar from the counts and done flags.
    void showSocialView();
    void updateLabel();
    void updateShareLabel();
    void updateComment();
    void updateListen();
    void shareSucceed();
    void updataPraiseEnabled(bool enabled);
    void listenViewEnabled(bool done);
    void shareViewEnabled(bool done);
    void praiseViewEnabled(bool done);
    void CommentViewEnabled(bool done);

    int64_t listenCount() const { return listenCount_; }
    void setListenCount(int64_t v) { listenCount_ = v; }
    int64_t shareCount() const { return shareCount_; }
    void setShareCount(int64_t v) { shareCount_ = v; }
    int64_t praiseCount() const { return praiseCount_; }
    void setPraiseCount(int64_t v) { praiseCount_ = v; }
    int64_t commentCount() const { return commentCount_; }
    void setCommentCount(int64_t v) { commentCount_ = v; }
    bool isAuditing() const { return isAuditing_; }
    void setIsAuditing(bool v) { isAuditing_ = v; }
    bool praiseDone() const { return praiseDone_; }
    bool praiseTapped() const { return praiseTapped_; }
    void setSocialViewDelegate(std::weak_ptr<MWsocialViewDelegate> d) { delegate_ = std::move(d); }

    // The item views (built by showSocialView; null before).
    std::shared_ptr<ui::ImageView> iconWithTag(int tag) const;
    std::shared_ptr<ui::Label> labelWithTag(int tag) const;

    // A tap on the item that holds the icon with this tag (what the item's button calls).
    void itemTapped(int iconTag);

private:
    struct Item {
        int iconTag;
        int labelTag;
        const char* normal;
        const char* done;
        bool tappable;
        const char* name;
    };
    static const Item kItems[4];

    bool* doneFlag(int iconTag);
    int64_t countFor(int iconTag) const;
    void setItemDone(int iconTag, bool done);
    void animateItem(int iconTag, bool endsPraised);
    void applyTapState();

    int64_t listenCount_ = 0;
    int64_t shareCount_ = 0;
    int64_t praiseCount_ = 0;
    int64_t commentCount_ = 0;
    bool isAuditing_ = false;
    bool listenDone_ = false;
    bool shareDone_ = false;
    bool praiseDone_ = false;
    bool commentDone_ = false;
    bool praiseTapped_ = false;
    std::weak_ptr<MWsocialViewDelegate> delegate_;
};
