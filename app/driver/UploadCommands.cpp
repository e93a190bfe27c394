#include "app/driver/UploadCommands.h"

#include <sstream>

#include "app/foundation/CDRecord.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Text.h"

namespace {

const char* uploadStateName(int64_t state) {
    switch (state) {
    case CDRecord::kUploading:
        return "uploading";
    case CDRecord::kUploadPaused:
        return "paused";
    case CDRecord::kUploadWaiting:
        return "waiting";
    case CDRecord::kUploadFailed:
        return "failed";
    case CDRecord::kUploadDone:
        return "uploaded";
    case CDRecord::kUploadContestClosed:
        return "contest closed";
    default:
        return "not uploaded";
    }
}

} // namespace

std::string describeRecordings() {
    std::ostringstream out;
    auto manager = MWUploadManager::sharedInstance();
    for (const auto& record : CDRecord::getOrderedByCreateTime()) {
        out << core::escapeControlCharacters(record->display_name().value_or("(unnamed)")) << ": "
            << uploadStateName(record->uploadState().value_or(0));
        if (manager->isOneRecordUploading(record)) out << " (queued)";
        if (auto id = record->upload_GWService_ID()) out << ", server id " << *id;
        out << "\n";
    }
    return out.str();
}

CommandMode::Reply uploadCommand(const std::string& arg, std::ostream& out) {
    auto manager = MWUploadManager::sharedInstance();
    if (arg.empty()) return {false, "upload needs a recording's name, list or pauseall"};
    if (arg == "list") {
        const std::string text = describeRecordings();
        out << (text.empty() ? "no recordings\n" : text);
        return {};
    }
    if (arg == "pauseall") {
        const auto queued = manager->uploadActions();
        for (const auto& action : queued) {
            if (auto record = action->record()) {
                record->setUploadState(int64_t{CDRecord::kUploadPaused});
                manager->pauseUploadAction(record);
            }
        }
        (void)CDRecord::saveCurrentContext();
        return {};
    }
    for (const auto& record : CDRecord::getOrderedByCreateTime()) {
        if (record->display_name() != arg) continue;
        const int64_t state = record->uploadState().value_or(0);
        if (state == CDRecord::kUploading || state == CDRecord::kUploadWaiting) {
            return {false, "upload: \"" + arg + "\" is queued already"};
        }
        if (state == CDRecord::kUploadDone) return {false, "upload: \"" + arg + "\" is uploaded already"};
        if (!record->hasConvertMp3().value_or(false))
            return {false, "upload: \"" + arg + "\" is still being saved"};
        record->setUploadState(int64_t{CDRecord::kUploadWaiting});
        manager->addOneUploadActionToQueue(record);
        record->setUploadProgress(record->getProgress());
        (void)CDRecord::saveCurrentContext();
        return {};
    }
    return {false, "upload: no recording named \"" + arg + "\""};
}
