#include "app/contest/entry/MWSocialView.h"

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

const MWSocialView::Item MWSocialView::kItems[4] = {
    {kListenIconTag, kListenLabelTag, "babyPlayListen", "babyPlayListened", false, kListenName},
    {kShareIconTag, kShareLabelTag, "babyPlayShare", "babyPlayShared", true, kShareName},
    {kPraiseIconTag, kPraiseLabelTag, "babyPlayPraise", "babyPlayPraised", true, kPraiseName},
    {kCommentIconTag, kCommentLabelTag, "babyPlayComment", "babyPlayCommented", true, kCommentName},
};

MWSocialView::MWSocialView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::whiteColor());
}

std::string MWSocialView::countText(int64_t count) {
    return count < kCountShownLimit ? std::to_string(count) : std::to_string(kCountShownLimit) + "+";
}

bool* MWSocialView::doneFlag(int iconTag) {
    switch (iconTag) {
    case kListenIconTag:
        return &listenDone_;
    case kShareIconTag:
        return &shareDone_;
    case kPraiseIconTag:
        return &praiseDone_;
    case kCommentIconTag:
        return &commentDone_;
    default:
        return nullptr;
    }
}

int64_t MWSocialView::countFor(int iconTag) const {
    switch (iconTag) {
    case kListenIconTag:
        return listenCount_;
    case kShareIconTag:
        return shareCount_;
    case kPraiseIconTag:
        return praiseCount_;
    default:
        return commentCount_;
    }
}

std::shared_ptr<ui::ImageView> MWSocialView::iconWithTag(int tag) const {
    for (const auto& item : subviews()) {
        for (const auto& v : item->subviews()) {
            if (v->tag() == tag) return std::dynamic_pointer_cast<ui::ImageView>(v);
        }
    }
    return nullptr;
}

std::shared_ptr<ui::Label> MWSocialView::labelWithTag(int tag) const {
    for (const auto& item : subviews()) {
        for (const auto& v : item->subviews()) {
            if (v->tag() == tag) return std::dynamic_pointer_cast<ui::Label>(v);
        }
    }
    return nullptr;
}

void MWSocialView::showSocialView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (const auto& v : std::vector<ui::ViewPtr>(subviews()))
        v->removeFromSuperview();
    const double width = bounds().size.width;
    auto top = std::make_shared<ui::View>(ui::Rect{0, 0, width, 0.5});
    top->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    auto bottom = std::make_shared<ui::View>(ui::Rect{0, kHeight - 0.5, width, 0.5});
    bottom->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    std::weak_ptr<MWSocialView> weak = std::static_pointer_cast<MWSocialView>(shared_from_this());
    for (int i = 0; i < 4; ++i) {
        const Item& item = kItems[i];
        // Each item is a picture button over its icon and count: it names what it counts to tools that
        // tap by text, as the icon alone names nothing.
        auto box =
            ui::Button::create(ui::ButtonType::Custom, ui::Rect{i * kItemWidth, 0, kItemWidth, kHeight});
        box->setAccessibilityLabel(item.name);
        const bool done = *doneFlag(item.iconTag);
        auto icon = std::make_shared<ui::ImageView>(ui::Rect{12, 9, 20, 20});
        icon->setImage(ui::Image::named(done ? item.done : item.normal));
        icon->setTag(item.iconTag);
        box->addSubview(icon);
        auto label = std::make_shared<ui::Label>(ui::Rect{34, 9, 46, 20});
        label->setFont(ui::Font::system(12));
        label->setTextColor(ui::Color::rgb(140, 140, 140));
        label->setText(countText(countFor(item.iconTag)));
        label->setTag(item.labelTag);
        box->addSubview(label);
        if (i > 0) {
            auto line = std::make_shared<ui::ImageView>(ui::Rect{0, 9, 1, 20});
            line->setImage(ui::Image::named("babyPlaySeparationLine"));
            box->addSubview(line);
        }
        if (item.tappable) {
            const int tag = item.iconTag;
            box->addHandler(ui::ControlEventTouchUpInside, [weak, tag](ui::Control&) {
                if (auto self = weak.lock()) self->itemTapped(tag);
            });
        }
        addSubview(box);
    }
    addSubview(top);
    addSubview(bottom);
    applyTapState();
}

void MWSocialView::applyTapState() {
    for (const auto& item : kItems) {
        auto icon = iconWithTag(item.iconTag);
        if (!icon || !icon->superview()) continue;
        const bool takesTaps = item.tappable && !isAuditing_ && !*doneFlag(item.iconTag);
        icon->superview()->setUserInteractionEnabled(takesTaps);
    }
}

void MWSocialView::itemTapped(int iconTag) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The item's own flags decide, not only the recogniser: a tap may be routed here directly.
    if (isAuditing_ || (doneFlag(iconTag) && *doneFlag(iconTag))) return;
    auto d = delegate_.lock();
    switch (iconTag) {
    case kShareIconTag:
        if (d) d->shareClicked();
        break;
    case kPraiseIconTag:
        praiseTapped_ = true;
        if (d) d->praiseClicked(iconWithTag(kPraiseIconTag));
        break;
    case kCommentIconTag:
        if (d) d->commentClicked(iconWithTag(kCommentIconTag));
        break;
    default:
        break;
    }
}

void MWSocialView::updateLabel() {
    for (const auto& item : kItems) {
        if (auto label = labelWithTag(item.labelTag)) label->setText(countText(countFor(item.iconTag)));
    }
}

void MWSocialView::updateShareLabel() {
    ++shareCount_;
    if (auto label = labelWithTag(kShareLabelTag)) label->setText(countText(shareCount_));
}

void MWSocialView::updateComment() {
    animateItem(kCommentIconTag, false);
    ++commentCount_;
    if (auto label = labelWithTag(kCommentLabelTag)) label->setText(countText(commentCount_));
}

void MWSocialView::updateListen() {
    animateItem(kListenIconTag, false);
    if (auto label = labelWithTag(kListenLabelTag)) label->setText(countText(listenCount_));
}

void MWSocialView::shareSucceed() {
    animateItem(kShareIconTag, false);
}

void MWSocialView::animateItem(int iconTag, bool endsPraised) {
    auto icon = iconWithTag(iconTag);
    if (!icon) {
        if (endsPraised) setItemDone(kPraiseIconTag, true);
        return;
    }
    // The animator keeps the completions with the icon's animation: they hold the views weakly.
    std::weak_ptr<MWSocialView> weak = std::static_pointer_cast<MWSocialView>(shared_from_this());
    std::weak_ptr<ui::ImageView> weakIcon = icon;
    ui::View::animate(
        kZoomHalfSeconds, 0, ui::AnimationOptionCurveLinear,
        [icon] { icon->setTransform(ui::AffineTransform::scale(3, 3)); },
        [weakIcon, weak, endsPraised](bool) {
            auto shrinking = weakIcon.lock();
            if (!shrinking) return;
            ui::View::animate(
                kZoomHalfSeconds, 0, ui::AnimationOptionCurveLinear,
                [shrinking] { shrinking->setTransform(ui::AffineTransform::identity()); },
                [weak, endsPraised](bool) {
                    auto self = weak.lock();
                    if (self && endsPraised && !self->isAuditing_) self->setItemDone(kPraiseIconTag, true);
                });
        });
}

void MWSocialView::setItemDone(int iconTag, bool done) {
    bool* flag = doneFlag(iconTag);
    if (!flag) return;
    *flag = done;
    for (const auto& item : kItems) {
        if (item.iconTag != iconTag) continue;
        if (auto icon = iconWithTag(iconTag))
            icon->setImage(ui::Image::named(done ? item.done : item.normal));
    }
    applyTapState();
}

void MWSocialView::updataPraiseEnabled(bool enabled) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isAuditing_) return;
    if (!enabled) {
        praiseTapped_ = false;
        setItemDone(kPraiseIconTag, false);
        return;
    }
    if (praiseTapped_) {
        praiseTapped_ = false;
        // No taps while the animation runs; it ends in the done state.
        if (auto icon = iconWithTag(kPraiseIconTag); icon && icon->superview())
            icon->superview()->setUserInteractionEnabled(false);
        animateItem(kPraiseIconTag, true);
        if (auto label = labelWithTag(kPraiseLabelTag)) label->setText(countText(praiseCount_));
        return;
    }
    setItemDone(kPraiseIconTag, true);
}

void MWSocialView::listenViewEnabled(bool done) {
    setItemDone(kListenIconTag, done);
}

void MWSocialView::shareViewEnabled(bool done) {
    setItemDone(kShareIconTag, done);
}

void MWSocialView::praiseViewEnabled(bool done) {
    if (isAuditing_) return;
    setItemDone(kPraiseIconTag, done);
}

void MWSocialView::CommentViewEnabled(bool done) {
    setItemDone(kCommentIconTag, done);
}
