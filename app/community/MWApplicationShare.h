#pragma once
// MWApplicationShare: what the settings root does when the user picks a target to recommend the
// application: each target hands the recommendation to the record sharer (or composes a text message) and
// the event "MWStat_4_5_ApplicationShareClicked" is reported with the target's label, whether or not the
// target could be reached. Another tag does nothing.
//
//   void MWSettingViewController::shareItemClick(int tag) {
//       MWApplicationShare::shareItemClick(tag, shared_from_this());
//   }
//
// The text-message composer is held here until it finishes, then dismissed whatever the result.
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class MWApplicationShare {
public:
    static constexpr const char* kEvent = "MWStat_4_5_ApplicationShareClicked";
    MWApplicationShare() = delete;

    // `presenter`: the screen the Weibo sharers present from.
    static void shareItemClick(int tag, const std::shared_ptr<ui::ViewController>& presenter);
    // The recommendation as a text message, or an alert when the device cannot send one.
    static void shareApplicationToSMS();
    // The label reported for a tag ("" for a tag that does nothing).
    static std::string labelForTag(int tag);
};
