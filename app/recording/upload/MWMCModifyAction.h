#pragma once
// Changing the server copy of an uploaded recording: a new name, the contest it enters, the share flag
// and, when the picture changed, a new picture stored first in the user's cloud store.
//
//     auto modify = std::make_shared<MWMCModifyAction>(MWMCModifyData::fromRecord(*record, true));
//     modify->setDelegate(me); modify->start();
//     ... modifyProgress(0..0.98 while the picture goes, 1.0 at the end), then modifySuccess or
//     ... modifyFailed(error): -30002 not signed in, -30001 the QQ login must be renewed (the user is
//     ... signed out), -40001 the cloud store refused, or the error as received.
//
// A picture is always sent from its start: the recording's stored picture upload is cleared (on the serial
// work queue, awaited) before the address is asked for. Only the server's success of command 505 writes the
// recording's server_update_ts (= its update_ts), so a failed change leaves it "changed locally".
//
// Thread contract: main thread only. Delegates are not retained.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "app/recording/upload/MWMCCloudUpload.h"

class CDRecord;
class MWMCModifyAction;
class MWMCGWModifyAction;

struct MWMCModifyData {
    std::string modifyDataID; // upload_GWService_ID
    std::optional<std::string> author;
    int32_t utime = 0; // update_ts, whole seconds since 1970
    std::optional<std::string> name;
    std::optional<std::string> picName;
    std::optional<std::string> modifyPicPath; // pic_path when isModifyImage, else nothing
    store::ObjectID objectID;
    bool share = false;
    int32_t gameID = 0;

    static MWMCModifyData fromRecord(CDRecord& record, bool share);
};

class MWMCModifyActionDelegate {
public:
    virtual ~MWMCModifyActionDelegate() = default;
    virtual void modifySuccess(const std::shared_ptr<MWMCModifyAction>& action) { (void)action; }
    virtual void modifyFailed(const std::shared_ptr<MWMCModifyAction>& action, const core::Error& error) {
        (void)action;
        (void)error;
    }
    virtual void modifyProgress(const std::shared_ptr<MWMCModifyAction>& action, float progress) {
        (void)action;
        (void)progress;
    }
};

class MWMCModifyAction : public MWMCUploadAddServiceDelegate,
                         public MWMCUploadFileServiceDelegate,
                         public MWBaseActionDelegate,
                         public std::enable_shared_from_this<MWMCModifyAction> {
public:
    explicit MWMCModifyAction(MWMCModifyData data);
    ~MWMCModifyAction() override;

    void start();
    // Detaches from and cancels whichever step runs.
    void cancel();

    const MWMCModifyData& data() const { return data_; }
    const std::shared_ptr<CDRecord>& record() const { return record_; }
    void setRecord(std::shared_ptr<CDRecord> record) { record_ = std::move(record); }
    std::weak_ptr<MWMCModifyActionDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWMCModifyActionDelegate> d) { delegate_ = std::move(d); }

    // Address failures as the callers see them: transport errors unchanged; 100013..100016, 100030,
    // -24..-20 and -3 as -30001; every other code as -40001.
    static core::Error dealWithErrorCode(const core::Error& error);

    void addressServiceSuccess(const std::shared_ptr<MWMCUploadAddService>& service,
                               const MWOneUploadFileInfo& info) override;
    void addressServiceFailed(const std::shared_ptr<MWMCUploadAddService>& service,
                              const core::Error& error) override;
    void fileServiceSuccess(const std::shared_ptr<MWMCUploadfileSerice>& service) override;
    void fileServiceFailed(const std::shared_ptr<MWMCUploadfileSerice>& service,
                           const core::Error& error) override;
    void fileServiceUpload(const std::shared_ptr<MWMCUploadfileSerice>& service, float progress) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;

private:
    void startCommand(std::optional<MWOneUploadFileInfo> pic);
    void fail(const core::Error& error);

    MWMCModifyData data_;
    std::shared_ptr<CDRecord> record_;
    std::weak_ptr<MWMCModifyActionDelegate> delegate_;
    std::shared_ptr<MWMCUploadAddService> addressService_;
    std::shared_ptr<MWMCUploadfileSerice> fileService_;
    std::shared_ptr<MWMCGWModifyAction> commandAction_;
    std::optional<MWOneUploadFileInfo> picInfo_;
    bool cancelled_ = false;
};

// Command 505 (micro-cloud family, no "definition").
class MWMCGWModifyService : public MWMCBaseService {
public:
    static constexpr int64_t kCID = 505;
    MWMCGWModifyService(MWMCModifyData data, std::optional<MWOneUploadFileInfo> pic);
    int64_t theCID() override { return kCID; }
    void updateRequestHeader(core::Json& header) override;
    core::Json postObject() override;

private:
    MWMCModifyData data_;
    std::optional<MWOneUploadFileInfo> pic_;
};

// Sends command 505; on success stores server_update_ts = update_ts (serial work queue, awaited), then
// reports onAction(data: nothing).
class MWMCGWModifyAction : public MWBaseAction {
public:
    MWMCGWModifyAction(MWMCModifyData data, std::optional<MWOneUploadFileInfo> pic);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    MWMCModifyData data_;
    std::optional<MWOneUploadFileInfo> pic_;
};

// Command 534: {"id": the server id as a 32-bit number}.
class MWMCDeleteService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 534;
    explicit MWMCDeleteService(std::string rid) : rid_(std::move(rid)) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override;

private:
    std::string rid_;
};

// Deletes a server copy. Reports onAction(data: the id text) or onAction(error): -30002 when not signed in,
// and -30002 after signing the user out when the server answers 11 or 12.
class MWMCRemoveOneAction : public MWBaseAction {
public:
    explicit MWMCRemoveOneAction(std::string rid) : rid_(std::move(rid)) {}
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    const std::string& rid() const { return rid_; }

private:
    std::string rid_;
};
