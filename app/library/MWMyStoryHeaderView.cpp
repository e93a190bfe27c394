#include "app/library/MWMyStoryHeaderView.h"

#include "app/library/MWTopTabBarView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"

namespace {

// A deep slate violet: the toolbar's small titles need a contrast of 4.5 to 1 on its light grey (5.2 here).
ui::Color toolbarTitleColor() {
    return ui::Color::rgb(88, 84, 140);
}

} // namespace

MWMyStoryHeaderView::MWMyStoryHeaderView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MWMyStoryHeaderView> MWMyStoryHeaderView::initWithFrame(const ui::Rect& frame) {
    auto view = std::make_shared<MWMyStoryHeaderView>(frame);
    view->setBackgroundColor(MWTopTabBarView::unselectedColor());
    return view;
}

std::shared_ptr<ui::Button> MWMyStoryHeaderView::addTitleButton(const std::string& title,
                                                                const ui::Rect& frame, int tag) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setTitle(title);
    button->setTitleColor(toolbarTitleColor());
    button->setTitleColor(ui::Color::black(), ui::ControlStateHighlighted);
    button->setExclusiveTouch(true);
    if (tag != 0) {
        button->setTag(tag);
    }
    addSubview(button);
    return button;
}

void MWMyStoryHeaderView::showControlButtons(int layout) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<MWMyStoryHeaderView>(shared_from_this());
    auto addSelectAll = [&] {
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 8, 31, 31));
        button->setTag(kSelectAllTag);
        button->setAccessibilityLabel(kSelectAllLabel);
        button->setImageNamed(kUnselectedImage);
        button->setExclusiveTouch(true);
        button->setBackgroundColor(ui::Color::clear());
        button->addTarget(self, &MWMyStoryHeaderView::selectAllPressed, ui::ControlEventTouchUpInside);
        addSubview(button);
    };
    switch (layout) {
    case kLayoutDownloading:
        addTitleButton("全部开始", ui::Rect(17, 10, 85, 29), 0)
            ->addTarget(self, &MWMyStoryHeaderView::allStartPressed, ui::ControlEventTouchUpInside);
        addTitleButton("全部暂停", ui::Rect(117, 10, 85, 29), 0)
            ->addTarget(self, &MWMyStoryHeaderView::allStopPressed, ui::ControlEventTouchUpInside);
        addTitleButton("全部删除", ui::Rect(217, 10, 85, 29), 0)
            ->addTarget(self, &MWMyStoryHeaderView::allDeletePressed, ui::ControlEventTouchUpInside);
        break;
    case kLayoutLocalAudioEdit: {
        addSelectAll();
        auto add = addTitleButton("添加到", ui::Rect(45, 10, 82, 30), kBatchAddTag);
        add->setBackgroundColor(ui::Color::clear());
        add->addTarget(self, &MWMyStoryHeaderView::batchAddPressed, ui::ControlEventTouchUpInside);
        auto del = addTitleButton("删除", ui::Rect(155, 10, 82, 30), kDeleteTag);
        del->setBackgroundColor(ui::Color::clear());
        del->addTarget(self, &MWMyStoryHeaderView::batchDeletePressed, ui::ControlEventTouchUpInside);
        break;
    }
    case kLayoutLocalVideoEdit: {
        addSelectAll();
        auto del = addTitleButton("删除", ui::Rect(110, 10, 82, 30), kDeleteTag);
        del->setBackgroundColor(ui::Color::clear());
        del->addTarget(self, &MWMyStoryHeaderView::batchDeletePressed, ui::ControlEventTouchUpInside);
        break;
    }
    default:
        break;
    }
}

std::shared_ptr<ui::Button> MWMyStoryHeaderView::selectAllButton() {
    return std::dynamic_pointer_cast<ui::Button>(viewWithTag(kSelectAllTag));
}

void MWMyStoryHeaderView::retStatus() {
    allSelected_ = false;
    editing_ = false;
    if (auto button = selectAllButton()) {
        button->setImageNamed(kUnselectedImage);
    }
}

void MWMyStoryHeaderView::allStartPressed(ui::Button&) {
    if (auto d = delegate()) d->myStoryHeaderViewAllStart();
}

void MWMyStoryHeaderView::allStopPressed(ui::Button&) {
    if (auto d = delegate()) d->myStoryHeaderViewAllStop();
}

void MWMyStoryHeaderView::allDeletePressed(ui::Button&) {
    if (auto d = delegate()) d->myStoryHeaderViewAllDelete();
}

void MWMyStoryHeaderView::batchAddPressed(ui::Button&) {
    if (auto d = delegate()) d->myStoryHeaderViewBatchAdd();
}

void MWMyStoryHeaderView::batchDeletePressed(ui::Button&) {
    if (auto d = delegate()) d->myStoryHeaderViewBatchDelete();
}

void MWMyStoryHeaderView::selectAllPressed(ui::Button& sender) {
    allSelected_ = !allSelected_;
    sender.setImageNamed(allSelected_ ? kSelectedImage : kUnselectedImage);
    if (auto d = delegate()) {
        if (allSelected_) {
            d->myStoryHeaderViewAllSelected();
        } else {
            d->myStoryHeaderViewCancelAllSelected();
        }
    }
}
