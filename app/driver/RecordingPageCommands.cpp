#include "app/driver/RecordingPageCommands.h"

#include <chrono>

#include "app/community/MWSharePreparingView.h"
#include "app/community/MWShareView.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWHelper.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/share/MWRecordShareFlow.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

namespace {

// The recordings page on top of the selected tab, pushed when it is not there.
std::shared_ptr<MWPersonalViewController> recordingsPage() {
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) return nullptr;
    if (auto top = std::dynamic_pointer_cast<MWPersonalViewController>(nav->topViewController())) return top;
    auto page = std::make_shared<MWPersonalViewController>();
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, false);
    page->view();
    return page;
}

std::pair<std::string, std::string> recordingsFirstWord(const std::string& text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    const auto end = text.find(' ', start);
    if (end == std::string::npos) return {text.substr(start), {}};
    const auto rest = text.find_first_not_of(' ', end);
    return {text.substr(start, end - start), rest == std::string::npos ? std::string() : text.substr(rest)};
}

// Share targets by name, in the panel's order.
int recordingsShareTag(const std::string& target) {
    static const char* const kTargets[] = {"wechat", "moments", "qq",  "qzone",
                                           "sina",   "tencent", "sms", "qrcode"};
    for (int i = 0; i < 8; ++i) {
        if (target == kTargets[i]) return kMWShareTagWeChatFriend + i;
    }
    return 0;
}

CommandMode::Reply recordingsShare(const std::shared_ptr<MWPersonalViewController>& page,
                                   const std::shared_ptr<CDRecord>& record, const std::string& target) {
    const int tag = target.empty() ? 0 : recordingsShareTag(target);
    if (!target.empty() && tag == 0)
        return {false, "recordings share: TARGET is wechat|moments|qq|qzone|sina|tencent|sms|qrcode"};
    if (!record->hasConvertMp3().value_or(false) || record->isConvertingMp3())
        return {false, "recordings share: the recording is still being saved"};
    page->recordPopMenuShare(record);
    auto panel = MWShareView::sharedInstance();
    auto preparing = MWSharePreparingView::sharedInstance();
    // The share upload comes first for a recording without share addresses.
    const bool up = core::RunLoop::main()->runUntil(
        [&] {
            return panel->superview() || preparing->waitLabel()->text() == MWSharePreparingView::kFailText;
        },
        std::chrono::seconds(20));
    if (!up || !panel->superview()) {
        return {false, "recordings share: the share upload failed"};
    }
    if (tag == 0) return {}; // the panel stays open
    if (auto flow = page->shareFlow()) flow->shareItemClick(tag);
    panel->dismiss();
    return {};
}

// The rename dialog opened over the page with TEXT typed into its field (the field's own length rule
// applies); the dialog stays open.
CommandMode::Reply recordingsTypeName(const std::shared_ptr<MWPersonalViewController>& page,
                                      const std::shared_ptr<CDRecord>& record, const std::string& text,
                                      std::ostream& out) {
    if (auto open = page->renameAlert()) open->dismissWithClickedButtonIndex(-1, false);
    page->recordPopMenuModify(record);
    auto alert = page->renameAlert();
    auto field = alert ? alert->textFieldAtIndex(0) : nullptr;
    if (!field) return {false, "recordings type: the rename dialog did not open"};
    field->clearText();
    field->insertText(text);
    const bool done = alert->buttons().size() > 1 && alert->buttons()[1]->isEnabled();
    out << "rename dialog: \"" << core::escapeControlCharacters(alert->title()) << "\", text \""
        << core::escapeControlCharacters(field->text()) << "\", 完成 " << (done ? "enabled" : "disabled")
        << "\n";
    return {};
}

} // namespace

bool isRecordingPageScreen(const std::string& name) {
    return name == "recordings";
}

CommandMode::Reply openRecordingPageScreen(const std::string& arg) {
    if (!arg.empty()) return {false, "open recordings takes no argument"};
    return recordingsPage() ? CommandMode::Reply{}
                            : CommandMode::Reply{false, "no navigation controller on screen"};
}

CommandMode::Reply recordingsCommand(const std::string& rest, std::ostream& out) {
    auto [verb, args] = recordingsFirstWord(rest);
    if (verb != "rename" && verb != "delete" && verb != "menu" && verb != "share" && verb != "type")
        return {false,
                "recordings rename OLD NEW | delete NAME | menu NAME | share NAME [TARGET] | type NAME TEXT"};
    auto page = recordingsPage();
    if (!page) return {false, "no navigation controller on screen"};
    page->reloadRecords();
    auto [name, newName] = verb == "rename" || verb == "share" || verb == "type"
                               ? recordingsFirstWord(args)
                               : std::pair<std::string, std::string>{args, {}};
    auto record = page->recordNamed(name);
    if (!record) return {false, "recordings: no recording is named \"" + name + "\""};
    if (verb == "menu") {
        page->popMenu(record);
        return {};
    }
    if (verb == "share") return recordingsShare(page, record, newName);
    if (verb == "type") return recordingsTypeName(page, record, newName, out);
    if (verb == "delete") {
        page->deleteLocal(record);
        return {};
    }
    if (!page->renameRecord(record, newName))
        return {false, "recordings rename: \"" + newName + "\" is taken or not allowed"};
    const std::string oldName = name; // a structured binding cannot be captured by every compiler
    const bool done = core::RunLoop::main()->runUntil([&] { return record->display_name() != oldName; },
                                                      std::chrono::seconds(20));
    return done ? CommandMode::Reply{}
                : CommandMode::Reply{false, "recordings rename: the store did not answer"};
}
