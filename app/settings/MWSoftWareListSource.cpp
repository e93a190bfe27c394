/*
 * Connects the recommended-apps page to the business-items request. The installed function creates
 * one request object per call, which starts an action, turns the reply's entries into rows and
 * hands the page either those rows or the error. The request keeps itself alive between start and
 * finish, as its caller holds no reference to it.
 */
#include "app/settings/MWSoftWareListSource.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/contest/MWBusinessAction.h"
#include "app/protocol/transport/MWBusinessData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/settings/MWSotfWareListController.h"

namespace MWSoftWareListSource {

namespace {

// One request in flight: it holds itself (and its action) until the action answers once.
class SoftWareListRequest : public MWBaseActionDelegate,
                            public std::enable_shared_from_this<SoftWareListRequest> {
public:
    explicit SoftWareListRequest(MWSotfWareListController::Answer answer) : answer_(std::move(answer)) {}

    void start(int businessType) {
        // The caller's shared pointer is a temporary that ends with its statement, and the action
        // is given just a weak reference. Without self_ the request would be gone before a later
        // reply; it must be set before the action starts.
        self_ = shared_from_this();
        action_ = std::make_shared<MWBusinessAction>(businessType);
        action_->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self_));
        action_->start();
    }

    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) override { finish(error); }

    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) override {
        std::vector<MWSoftWareItem> items;
        // A reply that is not an MWListInfo leaves items empty and still counts as a success, so
        // the page shows its empty notice rather than the error view.
        if (auto info = data.as<MWListInfo>()) {
            for (const auto& entry : info->result()) {
                auto business = entry.as<MWBusinessData>();
                // Entries of another type are skipped, while a business item with missing fields
                // still makes a row with "" in their place.
                if (!business) continue;
                items.push_back({business->title.value_or(""), business->desc.value_or(""),
                                 business->picUrl.value_or(""), business->runUrl.value_or("")});
            }
        }
        finish(std::move(items));
    }

private:
    // Moving self_ into a local ends the self-reference but keeps the object alive until this
    // function returns, so action_ can still be reset after the answer has run.
    void finish(core::Result<std::vector<MWSoftWareItem>> result) {
        auto keep = std::move(self_);
        auto answer = std::move(answer_);
        if (answer) answer(std::move(result));
        action_.reset();
    }

    MWSotfWareListController::Answer answer_;
    std::shared_ptr<MWBusinessAction> action_;
    std::shared_ptr<SoftWareListRequest> self_;
};

} // namespace

void install() {
    MWSotfWareListController::setBusinessListSource(
        [](int businessType, MWSotfWareListController::Answer answer) {
            std::make_shared<SoftWareListRequest>(std::move(answer))->start(businessType);
        });
}

} // namespace MWSoftWareListSource
