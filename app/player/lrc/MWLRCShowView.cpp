/*
 * Shows lyric lines as rows of a table and keeps the line being played highlighted in the middle.
 * setStory() or setLRCPath() starts a load with a new MWLRCManager, which answers in getSuccess()
 * or getFailed(); getSuccess() measures the lines, and drawLabelsByContent() builds a table that
 * takes its rows from this view. After that updateTime() turns the playback time into a row and
 * scrolls to it, except while the user drags the list or horizontal scrolling is on. paraserArr_
 * holds the rows, and currentIndex_, headerCount_ and titleIndex_ are positions in it, so they are
 * set anew for each list that is drawn.
 */
#include "app/player/lrc/MWLRCShowView.h"

#include <charconv>
#include <cmath>

#include "app/foundation/MWAStory.h"
#include "app/player/lrc/MWGradientView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace {

// The wait between the end of a drag and the call of updateDragTag().
constexpr double kDragHoldSeconds = 1.0;

// The start time of a line: the float value of its time text; 0 for a header line ("ti") or anything else
// that is not a number.
float lineStartTime(const MWOneLineLrcInfo& line) {
    // "12.5" gives 12.5, while "ti" does not parse and gives 0. The finite test is needed because
    // from_chars also accepts texts that begin with "inf" or "nan".
    float value = 0;
    const auto& text = line.timeORinfo;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

} // namespace

// The view has to live in a shared_ptr: loading and drawing call shared_from_this() to register it
// as delegate and data source.
std::shared_ptr<MWLRCShowView> MWLRCShowView::create(const ui::Rect& frame) {
    return std::make_shared<MWLRCShowView>(frame);
}

// shared_from_this() does not work in a constructor yet, so the table, which needs it, is made
// later in drawLabelsByContent().
MWLRCShowView::MWLRCShowView(const ui::Rect& frame) : ui::View(frame), concentFrame_(frame) {
    setUserInteractionEnabled(true);
    setBackgroundColor(ui::Color::clear());
    backView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 3 * frame.size.width, frame.size.height));
    backView_->setBackgroundColor(ui::Color::clear());
    backView_->setAlpha(maxAlpha_);
    backView_->setTag(kBackViewTag);
}

MWLRCShowView::~MWLRCShowView() {
    if (manager_) {
        manager_->setDelegate({});
        manager_->cancel();
    }
}

void MWLRCShowView::setStory(std::shared_ptr<MWAStory> story, bool forceReload) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The same story again is ignored unless forceReload is set, so callers can repeat the call
    // without starting another load.
    if (story == story_ && !forceReload) return;
    story_ = std::move(story);
    if (!story_) return;
    // A local lyric file wins over the story's address. With neither, no load starts and the
    // delegate is not told.
    if (story_->localLrcFileExist()) {
        setLRCPath(story_->localLrcFilePath());
    } else if (auto address = story_->lrcShowAddress(); address && !address->empty()) {
        setLRCPath(*address);
    }
}

void MWLRCShowView::setLRCPath(const std::string& pathOrAddress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (pathOrAddress.empty()) {
        getFailed();
        return;
    }
    // The old manager loses its delegate before it is cancelled, so a late report for the earlier
    // path cannot reach this view.
    if (manager_) {
        manager_->setDelegate({});
        manager_->cancel();
    }
    manager_ = std::make_shared<MWLRCManager>();
    manager_->setStory(story_);
    // The old table stays up until new lines arrive and may still ask for rows it had before; the
    // range checks in the row methods and in scrollToCurrent() cover that time.
    paraserArr_.clear();
    // Set before the load starts, because a cached text or a local file reports inside
    // getLRCArrByPath().
    manager_->setDelegate(std::static_pointer_cast<MWLRCShowView>(shared_from_this()));
    // Keep the manager alive through a synchronous report that replaces it.
    auto manager = manager_;
    manager->getLRCArrByPath(pathOrAddress);
}

void MWLRCShowView::getSuccess(const std::vector<MWOneLineLrcInfo>& lines) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Keeps the view alive to the end of the method, even if its delegate lets go of it during the
    // report.
    auto self = shared_from_this();
    paraserArr_ = lines;
    // A text that parsed to no lines arrives as a success from the manager but counts as a failed
    // load here.
    if (paraserArr_.empty()) {
        isGetSuccess_ = false;
        if (auto d = delegate()) d->lrcViewLoadFailed(*this);
        return;
    }
    isGetSuccess_ = true;
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    // Heights must be known before the table is built, since its rows are sized from them. A line
    // is capped at the height of the view: measured 130 in a view 100 high, it gets 100. A line
    // without text gets 0 and takes no room, yet keeps its index.
    for (auto& line : paraserArr_) {
        if (line.content.empty()) {
            line.height = 0;
            continue;
        }
        const double measured =
            lrcFont_.sizeOfText(line.content, width, 0, ui::LineBreakMode::WordWrap).height;
        line.height = static_cast<float>(std::min(measured, height));
    }
    drawLabelsByContent(paraserArr_);
    if (auto d = delegate()) d->lrcViewLoadSuccess(*this);
}

void MWLRCShowView::getFailed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isGetSuccess_ = false;
    if (auto d = delegate()) d->lrcViewLoadFailed(*this);
}

// Counts the leading lines whose start time reads as 0, which includes a timed line at 0, and
// notes where "ti" stands among them. Lines timed "ti", "ar", "0", "12.5" give headerCount_ 3 and
// titleIndex_ 0. It adds to headerCount_, so the caller resets both fields first.
void MWLRCShowView::getHeaderInfo(const std::vector<MWOneLineLrcInfo>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lineStartTime(lines[i]) != 0) break;
        ++headerCount_;
        if (lines[i].timeORinfo == "ti") titleIndex_ = static_cast<int>(i);
    }
}

void MWLRCShowView::drawLabelsByContent(std::vector<MWOneLineLrcInfo>& lines) {
    // The old table is cut off from this view before it is removed, so it cannot ask for rows of
    // the new list.
    if (lrcScrollView_) {
        lrcScrollView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>());
        lrcScrollView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>());
        lrcScrollView_->removeFromSuperview();
        lrcScrollView_.reset();
    }
    headerCount_ = 0;
    titleIndex_ = -1;
    getHeaderInfo(lines);
    currentIndex_ = -1;

    const double width = bounds().size.width;
    const double height = bounds().size.height;
    auto table = std::make_shared<MWTableViewWithTouch>(ui::Rect(0, 0, width, height));
    table->setBackgroundColor(ui::Color::clear());
    table->setShowsVerticalScrollIndicator(false);
    table->setScrollEnabled(!isHorizontalScroll_);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    isDrag_ = false;
    needUpdate_ = false;
    dragTimer_.invalidate();
    // Blank halves above and below the rows give the first and the last line room to be scrolled
    // to the middle.
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, height / 2));
    header->setBackgroundColor(ui::Color::clear());
    auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, height / 2));
    footer->setBackgroundColor(ui::Color::clear());
    table->setTableHeaderView(header);
    table->setTableFooterView(footer);
    auto self = std::static_pointer_cast<MWLRCShowView>(shared_from_this());
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    lrcScrollView_ = table;
    addSubview(table);
    // The fade over the bottom fifth is made and dropped: the list shows no fade.
    auto fade = std::make_shared<MWGradientView>(ui::Rect(0, height - height / 5, width, height / 5));
    fade->setBackgroundColor(ui::Color::clear());
    if (!isShowGuide_) drawLRCGuide();
}

int MWLRCShowView::numberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? static_cast<int>(paraserArr_.size()) : 0;
}

// A row is twice as high as its text, and the cell puts the label a quarter of the way down: a
// line of height 20 gets a row of 40 with the text from 10 to 30.
double MWLRCShowView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= static_cast<int>(paraserArr_.size())) return 0;
    return 2.0 * paraserArr_[static_cast<size_t>(ip.row)].height;
}

std::shared_ptr<ui::TableViewCell> MWLRCShowView::cellForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
        cell->setBackgroundColor(ui::Color::clear());
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto label = std::make_shared<ui::Label>();
        label->setTag(kLineLabelTag);
        label->setFont(lrcFont_);
        label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setNumberOfLines(0);
        cell->contentView()->addSubview(label);
    }
    auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kLineLabelTag));
    if (label && ip.row >= 0 && ip.row < static_cast<int>(paraserArr_.size())) {
        // Text, frame and colour are set on every call, because a reused cell still carries those
        // of the row it showed before.
        const auto& line = paraserArr_[static_cast<size_t>(ip.row)];
        label->setText(line.content);
        label->setBackgroundColor(ui::Color::clear());
        label->setFrame(ui::Rect(0, line.height / 2, table.bounds().size.width, line.height));
        label->setTextColor(line.isShow ? hightlightColor_ : normalColor_);
    }
    return cell;
}

// Moves the highlight to the last line that has started by the given time. It is meant to be
// called repeatedly during playback: as long as the row found is the current one, nothing is
// redrawn.
void MWLRCShowView::updateTime(float seconds, bool animated) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isDrag_ || isHorizontalScroll_) return;
    // After a drag the list may stand elsewhere while the current row is unchanged, and the
    // comparison below would then skip the scroll. This brings the list back once; the next call
    // searches again.
    if (needUpdate_ && currentIndex_ != -1) {
        needUpdate_ = false;
        scrollToCurrent(animated);
        return;
    }
    const int count = static_cast<int>(paraserArr_.size());
    int n = -1;
    // Relies on the timed lines being in rising order. With starts 0, 5 and 10, a time of 7 passes
    // row 1 and stops at row 2, so n is 1; a time of 3 stops at row 1 and leaves n at 0, a header
    // row.
    for (int i = 0; i < count; ++i) {
        const float start = lineStartTime(paraserArr_[static_cast<size_t>(i)]);
        if (start == 0) continue;
        if (start > seconds) {
            n = i - 1;
            break;
        }
        n = i;
    }
    if (n == currentIndex_) return;
    if (currentIndex_ >= 0 && currentIndex_ < count)
        paraserArr_[static_cast<size_t>(currentIndex_)].isShow = false;
    // Before the first timed line the title is highlighted if there is one. Without a title n
    // stays on the row before that line, or becomes 0 when there is no such row.
    if (n <= headerCount_ - 1 && titleIndex_ != -1) n = titleIndex_;
    if (n == -1) n = 0;
    if (n > count - 1) n = count - 1;
    // For an empty list the clamp above has made n -1, so it must not be used as an index.
    if (count == 0) return;
    paraserArr_[static_cast<size_t>(n)].isShow = true;
    currentIndex_ = n;
    scrollToCurrent(animated);
}

void MWLRCShowView::scrollToCurrent(bool animated) {
    if (!lrcScrollView_ || currentIndex_ < 0 || currentIndex_ >= static_cast<int>(paraserArr_.size())) return;
    lrcScrollView_->scrollToRowAtIndexPath(ui::IndexPath{0, currentIndex_},
                                           ui::TableViewScrollPosition::Middle, animated);
    // The reload makes the visible cells take their colours from isShow again; scrolling alone
    // would leave the old highlight on rows already on screen.
    lrcScrollView_->reloadData();
}

void MWLRCShowView::setIsHorizontalScroll(bool horizontal) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Kept as well as applied, because a table built later reads it and updateTime() stands still
    // while it is set.
    isHorizontalScroll_ = horizontal;
    if (lrcScrollView_) lrcScrollView_->setScrollEnabled(!horizontal);
}

void MWLRCShowView::setMaskViewAlpha(double alpha) {
    STORYAPP_DCHECK_MAIN_THREAD();
    backView_->setAlpha(alpha);
}

bool MWLRCShowView::saveDataToLocal(const std::string& path) const {
    return manager_ && manager_->saveDataToLocal(path);
}

// Stops only the drag timer. A running lyric load goes on until setLRCPath() replaces it or the
// view is destroyed.
void MWLRCShowView::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    dragTimer_.invalidate();
}

void MWLRCShowView::holdDragForAMoment() {
    // Held weakly so that a waiting timer does not keep the view alive.
    std::weak_ptr<MWLRCShowView> weak = std::static_pointer_cast<MWLRCShowView>(shared_from_this());
    dragTimer_.start(kDragHoldSeconds, false, [weak] {
        if (auto self = weak.lock()) self->updateDragTag();
    });
}

void MWLRCShowView::scrollViewWillBeginDragging(ui::ScrollView&) {
    // A new drag outlasts the hold of an earlier one.
    dragTimer_.invalidate();
    isDrag_ = true;
    needUpdate_ = true;
}

void MWLRCShowView::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    // A list that is still gliding starts its hold in scrollViewDidEndDecelerating() instead, so
    // the wait counts from when it comes to rest.
    if (!willDecelerate) holdDragForAMoment();
}

void MWLRCShowView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    holdDragForAMoment();
}

void MWLRCShowView::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
    holdDragForAMoment();
}

void MWLRCShowView::drawLRCGuide() {
    // Drawing runs after each successful load, so an earlier guide is taken away first and the
    // pictures do not pile up.
    removeLRCGuide();
    auto placed = [](const std::string& name, double x, double y) {
        auto view = std::make_shared<ui::ImageView>(ui::Image::named(name));
        if (!view->image()) view->setImageNamed(name);
        view->setFrame(ui::Rect(x, y, view->frame().size.width, view->frame().size.height));
        return view;
    };
    lrcGuideLabelView_ = placed("lrcguidebg", 210, 20);
    auto label = std::make_shared<ui::Label>(ui::Rect(12, 0.5, 83, 16));
    label->setFont(ui::Font::boldSystem(10));
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::clear());
    label->setText("滑动隐藏字幕");
    lrcGuideLabelView_->addSubview(label);
    lrcGuideArrowView_ = placed("lrcguidearrow", 215, 25);
    addSubview(lrcGuideLabelView_);
    addSubview(lrcGuideArrowView_);
    // Both animations last 2 seconds and repeat without end, so they stay in step: the arrow moves
    // 10 points to the left while it fades to 0.1, then jumps back and starts over.
    for (const auto& [key, path, from, to] :
         {std::tuple{"LrcGuideopacityKey", "opacity", 1.0, 0.1},
          std::tuple{"KLrcGuidetransformKey", "transform.translation.x", 0.0, -10.0}}) {
        ui::BasicAnimation animation(path);
        animation.setFromValue(from);
        animation.setToValue(to);
        animation.setDuration(2.0);
        animation.setAutoreverses(false);
        animation.setRepeatCount(HUGE_VAL);
        animation.setRemovedOnCompletion(false);
        lrcGuideArrowView_->layer().addAnimation(animation, key);
    }
}

void MWLRCShowView::removeLRCGuide() {
    if (lrcGuideLabelView_) lrcGuideLabelView_->removeFromSuperview();
    if (lrcGuideArrowView_) lrcGuideArrowView_->removeFromSuperview();
    lrcGuideLabelView_.reset();
    lrcGuideArrowView_.reset();
}
