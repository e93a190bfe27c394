#pragma once
// Test support for the uploads: one local content server per test suite, the app's hosts pointed at it, a
// fresh home with the stores and a signed-in user per test, recordings with MP3 files of chosen bytes, and
// recorders of what the upload manager and the notifications reported.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/MWGetActionUserInfo.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/GWLoginKeyChainHelper.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/recording/upload/MWShareUploadManager.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "testing/content-server/CloudStoreServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/content-server/UploadServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace upload_test {

inline void signIn(bool on = true) {
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"accessToken", "ticket-1"},
                                     {"openID", "open-1"},
                                     {"garrowUser", "4096"}}) {
        if (on) {
            GWLoginKeyChainHelper::setAuthValue(std::string(value), key, "Tencent");
        } else {
            GWLoginKeyChainHelper::removeAuthValueForKey(key, "Tencent");
        }
    }
}

inline void setBabyName(const std::optional<std::string>& name) {
    MWGetActionUserInfo profile;
    profile.userName = name;
    profile.saveToLocal();
}

// `size` bytes that differ from one file to the next.
inline std::string bytesOf(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u ^ seed;
    for (auto& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    return bytes;
}

class ManagerRecorder : public MWUploadManagerProgressDelegate {
public:
    void uploadManagerFinished(const std::shared_ptr<CDRecord>& record) override {
        finished.push_back(record);
    }
    void uploadManagerFailed(const std::shared_ptr<CDRecord>& record,
                             const std::optional<core::Error>& error) override {
        failed.push_back(record);
        errors.push_back(error);
    }
    std::vector<std::shared_ptr<CDRecord>> finished;
    std::vector<std::shared_ptr<CDRecord>> failed;
    std::vector<std::optional<core::Error>> errors;
};

// One content server for a whole test suite, in a folder of its own.
using content_server::startSuiteServer;
using content_server::stopSuiteServer;
// Each test: the server forgets earlier tests' requests and the app's hosts point at it.
using content_server::pointAppAt;

} // namespace upload_test

class UploadTestHome : public MWStoreTestHome {
protected:
    static void SetUpTestSuite() { upload_test::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { upload_test::stopSuiteServer(root_, server_); }

    void SetUp() override {
        MWStoreTestHome::SetUp();
        ui::Application::reset();
        upload_test::pointAppAt(*server_);
        upload_test::signIn();
        upload_test::setBabyName("小明");
        MWUploadManager::destorySharedInstance();
        MWShareUploadManager::destoryInstance();
        MWUploadManager::installSignOutHandler();
        auto& center = core::NotificationCenter::defaultCenter();
        observers_.push_back(
            center.addObserver(kMWRecordUploadActionSuccess, [this](const core::Notification& n) {
                auto record = n.userObjectAs<std::shared_ptr<CDRecord>>();
                successes_.push_back(record ? *record : nullptr);
            }));
        observers_.push_back(
            center.addObserver(kMWRecordUploadActionFailed,
                               [this](const core::Notification& n) { failures_.push_back(n.userInfo); }));
        observers_.push_back(
            center.addObserver(kUploadProgressFromRequest, [this](const core::Notification& n) {
                progress_.push_back(n.userInfo.value("newProgress", -1.0));
            }));
    }
    void TearDown() override {
        observers_.clear();
        MWUploadManager::destorySharedInstance();
        MWShareUploadManager::destoryInstance();
        core::Config::shared().reload();
        ui::Application::reset();
        MWStoreTestHome::TearDown();
    }

    // A saved recording whose MP3 holds `bytes` (no file when nothing is given).
    std::shared_ptr<CDRecord> makeRecord(const std::string& name, const std::optional<std::string>& bytes,
                                         int32_t seconds = 12) {
        auto record = CDRecord::createNewObject();
        EXPECT_TRUE(record->setDisplay_name(name));
        const std::string fileName = name + "20140501120000.mp3";
        EXPECT_TRUE(record->setAudio_fileName(fileName));
        const std::string path = MWUtilityClass::fileWithPath("recorders/" + fileName);
        if (bytes) {
            core::files::createFolders(MWUtilityClass::fileWithPath("recorders"));
            EXPECT_TRUE(core::files::writeAtomically(path, *bytes));
        }
        record->setAudio_path(path);
        record->setAudio_duration(int64_t{seconds});
        record->setCreate_ts(kNoon - 600);
        record->setUpdate_ts(kNoon - 60);
        record->setHasConvertMp3(true);
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }

    static std::shared_ptr<MWUploadManager> manager() { return MWUploadManager::sharedInstance(); }

    // Runs the main loop until `done` holds (bounded: false when it did not).
    template <typename F> static bool waitFor(F done) {
        return core::RunLoop::main()->runUntil(done, std::chrono::seconds(20));
    }
    // Until the queue has run dry.
    static bool waitForIdleQueue() {
        return waitFor([] { return !manager()->isUploadQueueGo() && manager()->uploadActions().empty(); });
    }

    static content_server::UploadServant& uploads() { return content_server::UploadServant::shared(); }
    static content_server::CloudStoreServant& cloud() { return content_server::CloudStoreServant::shared(); }
    static content_server::ContentServer& server() { return *server_; }

    std::vector<std::shared_ptr<CDRecord>> successes_;
    std::vector<core::Json> failures_;
    std::vector<double> progress_;
    std::vector<core::ObserverToken> observers_;

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};
