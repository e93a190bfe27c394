#pragma once
// MWCatalogueCombinedAction: an action that runs two child actions side by side, a list part and a header
// part, and answers once with both: a std::shared_ptr<MWCacheDictionary> {"list", "header"} holding each
// part's data. The category screen's action and the album's action are made this way.
//
//     class MyAction : public MWCatalogueCombinedAction<MyListAction, MyHeaderAction> {
//         void start() override { startParts(std::make_shared<MyListAction>(...), ...); }
//         void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
//     };
//
// A part that answers is forgotten (and the answer filed) before the combined answer goes out; a part's
// error is left to the subclass, which drops the other part and reports the error once. A dropped part
// is cancelled and no longer tells this action anything.
//
// Threads: main thread only. Create with std::make_shared; the action owns its parts and drops them when
// they answer, when it is cancelled and when it is destroyed.
#include <cstdint>
#include <memory>
#include <utility>

#include "app/foundation/MWDataManager.h"
#include "app/protocol/transport/MWBaseAction.h"

template <typename ListAction, typename HeaderAction>
class MWCatalogueCombinedAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    static constexpr const char* kListKey = "list";
    static constexpr const char* kHeaderKey = "header";

    ~MWCatalogueCombinedAction() override {
        dropChild(listAction_);
        dropChild(headerAction_);
    }

    // Drops both parts: nothing more is answered.
    void cancel() override {
        MWBaseAction::cancel();
        dropChild(std::exchange(listAction_, nullptr));
        dropChild(std::exchange(headerAction_, nullptr));
    }

    // A part's answer: filed under its key; the combined answer once both parts answered.
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override {
        auto keep = shared_from_this();
        if (listAction_ && action == listAction_) {
            (*backInfo_)[kListKey] = data;
            listAction_.reset();
        } else if (headerAction_ && action == headerAction_) {
            (*backInfo_)[kHeaderKey] = data;
            headerAction_.reset();
        } else {
            return; // a part already dropped
        }
        ++currentBackNum_;
        if (currentBackNum_ >= totalNum_) {
            reportData(MWActionData(backInfo_));
        }
    }
    using MWBaseActionDelegate::onAction;

    // The parts still running (null once answered or dropped).
    const std::shared_ptr<ListAction>& listAction() const { return listAction_; }
    const std::shared_ptr<HeaderAction>& headerAction() const { return headerAction_; }
    int32_t totalNum() const { return totalNum_; }
    int32_t currentBackNum() const { return currentBackNum_; }

protected:
    MWCatalogueCombinedAction() : backInfo_(std::make_shared<MWCacheDictionary>()) {}

    // Whether a part still runs (a new start then does nothing).
    bool isLoading() const { return listAction_ || headerAction_; }

    // Makes this action the parts' delegate and starts them, the list part first. Either may answer
    // inside its start; the header part is not started when the list part failed (and dropped it) there.
    void startParts(std::shared_ptr<ListAction> list, std::shared_ptr<HeaderAction> header) {
        auto self = std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWCatalogueCombinedAction>(shared_from_this()));
        list->setActionDelegate(self);
        header->setActionDelegate(self);
        listAction_ = list;
        headerAction_ = header;
        currentBackNum_ = 0;
        totalNum_ = 2;
        auto keep = shared_from_this();
        list->start();
        if (headerAction_ == header) {
            header->start();
        }
    }

    // Detaches and cancels a part (nothing for null).
    static void dropChild(const std::shared_ptr<MWBaseAction>& child) {
        if (child) {
            child->setActionDelegate({});
            child->cancel();
        }
    }

    std::shared_ptr<ListAction> listAction_;
    std::shared_ptr<HeaderAction> headerAction_;
    int32_t totalNum_ = 2;
    int32_t currentBackNum_ = 0;
    std::shared_ptr<MWCacheDictionary> backInfo_;
};
