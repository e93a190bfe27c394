/*
 * Builds a fixed column of tappable labels over a background picture and keeps one of them
 * selected. Taps and outside callers both change the selection through setSelectedIndex, but only
 * a tap goes on to the delegate.
 */
#include "app/library/MWPopoverContentViewController.h"

#include "platform/core/ThreadChecker.h"
#include "platform/ui/GestureRecognizer.h"

MWPopoverContentViewController::MWPopoverContentViewController(std::vector<std::string> rankCategoryNames)
    : rankCategories_(std::move(rankCategoryNames)) {}

void MWPopoverContentViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    backgroundView_ = ui::make<ui::ImageView>(backgroundFrame());
    backgroundView_->setImageNamed(kBackgroundImage);
    view()->addSubview(backgroundView_);

    // The handlers hold the screen weakly: it owns the labels that carry them, so a strong pointer
    // would form a cycle.
    std::weak_ptr<MWPopoverContentViewController> weakSelf =
        std::static_pointer_cast<MWPopoverContentViewController>(shared_from_this());
    // All four rows are made whatever the number of names. With two names, rows 2 and 3 are blank
    // yet still report their index when tapped.
    for (int32_t i = 0; i < kRowCount; ++i) {
        auto label = std::make_shared<MWRankLabel>(rowFrame(i));
        if (static_cast<size_t>(i) < rankCategories_.size()) {
            label->setText(rankCategories_[static_cast<size_t>(i)]);
        }
        label->setTag(i);
        label->setUserInteractionEnabled(true);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addHandler([weakSelf, i](ui::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) {
                self->rowTapped(i);
            }
        });
        label->addGestureRecognizer(tap);
        view()->addSubview(label);
        labels_[static_cast<size_t>(i)] = label;
    }
    // Applies an index chosen before loading, when there were no labels to colour.
    setSelectedIndex(selectedIndex_);
}

void MWPopoverContentViewController::setSelectedIndex(int32_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    selectedIndex_ = index;
    for (int32_t i = 0; i < kRowCount; ++i) {
        if (const auto& label = labels_[static_cast<size_t>(i)]) {
            label->setSelected(i == index);
        }
    }
}

void MWPopoverContentViewController::rowTapped(int32_t index) {
    // Selecting first lets the delegate read the new selectedIndex() during its call.
    setSelectedIndex(index);
    if (auto d = delegate()) {
        d->didSelectedAtIndex(index);
    }
}
