#include "app/library/MWMyStoryDownloadCell.h"

#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/core/ThreadChecker.h"

namespace {
constexpr int kIconPictureType = 8;
} // namespace

MWMyStoryDownloadCell::MWMyStoryDownloadCell(std::string reuseIdentifier)
    : MWMyStroyCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // A tap anywhere on the row (but the delete button) pauses or resumes it: the plain background button
    // must not take it.
    bgButton()->setUserInteractionEnabled(false);
    typeMark_ = std::make_shared<ui::ImageView>(ui::Rect(3, 3, 60, 60));
    contentView()->addSubview(typeMark_);

    progressIndicator_ = std::make_shared<MWProgressIndicator>(ui::Rect(70, 40, 180, 14));
    contentView()->addSubview(progressIndicator_);

    separator_ = std::make_shared<ui::ImageView>(ui::Rect(0, kRowHeight - 1, 320, 1));
    separator_->setImageNamed("mystory_horizon_line.png");
    contentView()->addSubview(separator_);

    // Over everything but the delete button the screen adds later; lets touches through.
    overlay_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, kRowHeight));
    overlay_->setBackgroundColor(ui::Color::clear());
    overlay_->setAlpha(0.3);
    overlay_->setUserInteractionEnabled(false);
    contentView()->addSubview(overlay_);
}

MWMyStoryDownloadCell::~MWMyStoryDownloadCell() {
    stopObserving();
}

void MWMyStoryDownloadCell::stopObserving() {
    if (observed_) observed_->removeFieldObserver(observerToken_);
    observed_.reset();
    observerToken_ = 0;
}

void MWMyStoryDownloadCell::setStory(std::shared_ptr<MWAStory> story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (story == this->story()) return;
    stopObserving();
    MWMyStroyCell::setStory(story);
    update();
    if (!story) return;
    std::weak_ptr<ui::View> weak = weak_from_this();
    observerToken_ = story->addFieldObserver([weak](MWAStory&, const char* key) {
        const std::string changed = key;
        auto apply = [weak, changed] {
            if (auto view = weak.lock()) {
                std::static_pointer_cast<MWMyStoryDownloadCell>(view)->storyChanged(changed.c_str());
            }
        };
        if (core::isMainThread()) {
            apply();
        } else {
            core::RunLoop::main()->post(std::move(apply));
        }
    });
    observed_ = std::move(story);
    applyState();
}

std::optional<std::string> MWMyStoryDownloadCell::stateText(int32_t state) {
    switch (state) {
    case MWDownLoadManager::kStateDownloading:
        return std::nullopt;
    case MWDownLoadManager::kStateWaiting:
        return std::string(kWaitingText);
    case MWDownLoadManager::kStatePaused:
        return std::string(kPausedText);
    case MWDownLoadManager::kStateFailed:
        return std::string(kFailedText);
    default:
        return std::string();
    }
}

void MWMyStoryDownloadCell::applyState() {
    if (!story()) return;
    if (auto text = stateText(story()->state())) progressIndicator_->label()->setText(*text);
}

void MWMyStoryDownloadCell::storyChanged(const char* key) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& s = story();
    if (!s) return;
    if (std::string_view(key) == MWAStory::kTempProgressKey) {
        // A story queued again starts from 0: the bar keeps its last value until real progress arrives.
        if (s->tempProgress() != 0) progressIndicator_->setProgress(s->tempProgress());
    } else if (std::string_view(key) == MWAStory::kStateKey) {
        applyState();
    }
}

void MWMyStoryDownloadCell::update() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& s = story();
    if (!s) return;
    storyName()->setText(s->name().value_or(""));
    if (s->isVideoItem()) {
        typeMark_->setImageNamed("cell_single_dark_video.png");
        typeMark_->setFrame(ui::Rect(0, 5, 65, 55));
    } else {
        typeMark_->setImageNamed("cell_single_edge_audio.png");
        typeMark_->setFrame(ui::Rect(3, 3, 60, 60));
    }
    storyImage()->setSuffix(MWUtilityClass::getPicSuffix(
        kIconPictureType, static_cast<int>(std::clamp<int64_t>(s->picversion().value_or(0), 0, INT32_MAX))));
    const std::string iconName = s->storyIDText() + "_storyIcon";
    std::string address;
    if (s->iconHasExisted() && core::files::exists(MWUtilityClass::fileWithPath(iconName))) {
        address = "documents://daduZudod/" + iconName;
    } else {
        address = s->iconURL().value_or("bundle://storyDefaultIcon.png");
    }
    storyImage()->setUrlPath(address);
    storyAlbumName()->setText("");
    storyLength()->setText("");
    progressIndicator_->setProgress(s->tempProgress());
    applyState();
}

void MWMyStoryDownloadCell::setHighlighted(bool highlighted, bool animated) {
    MWMyStroyCell::setHighlighted(highlighted, animated);
    overlay_->setBackgroundColor(highlighted ? ui::Color::black() : ui::Color::clear());
}
