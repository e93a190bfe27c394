#include "app/catalogue/MWGetCatrgorysAction.h"

#include "app/catalogue/MWAlbumServices.h"
#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/catalogue/MWCatalogueListCache.h"
#include "app/catalogue/MWCatalogueNewMarks.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"

namespace {

// Whether there is an age plan to ask for: the plan file lists one, or the plans are held in memory. The
// age-plan request answers from memory without announcing anything, so waiting for its notice while it
// holds plans would wait for ever.
bool agePlansStored() {
    if (!MWDataManager::shareInstance()->agePlans().empty()) {
        return true;
    }
    auto plans = core::PropertyList::read(core::AppFolders::documents() + "/ageDate/ageInfo.plist");
    if (!plans || !plans->is_object()) {
        return false;
    }
    auto items = plans->find("items");
    return items != plans->end() && items->is_array() && !items->empty();
}

core::Error errorOfNotification(const core::Notification& n) {
    if (const auto* e = n.userObjectAs<core::Error>()) {
        return *e;
    }
    const core::Json& info = n.userInfo["kError"];
    core::Error error{kMWServiceErrorDomain, -1, ""};
    if (info.is_object()) {
        if (auto d = info.find("domain"); d != info.end() && d->is_string())
            error.domain = d->get<std::string>();
        if (auto c = info.find("code"); c != info.end() && c->is_number_integer())
            error.code = c->get<int64_t>();
        if (auto m = info.find("message"); m != info.end() && m->is_string())
            error.message = m->get<std::string>();
    }
    return error;
}

} // namespace

MWGetCategorysService::MWGetCategorysService(uint32_t ageID, uint32_t lastID)
    : ageID_(ageID), lastID_(lastID) {}

std::shared_ptr<JceObject> MWGetCategorysService::getJceObj() {
    auto req = std::make_shared<SGetCategorysReq>();
    req->uAgeID = ageID_;
    req->sComm = makeCatalogueComm(lastID_, ageID_);
    return req;
}

MWGetCatrgorysAction::MWGetCatrgorysAction(uint32_t ageID, uint32_t lastID)
    : lastID_(lastID), ageID_(ageID) {}

void MWGetCatrgorysAction::start() {
    if (service()) {
        return; // one request at a time
    }
    if (agePlansStored()) {
        sendService(std::make_shared<MWGetCategorysService>(ageID_, lastID_));
        return;
    }
    if (waitingForAges_) {
        return;
    }
    waitingForAges_ = true;
    std::weak_ptr<MWGetCatrgorysAction> weak =
        std::static_pointer_cast<MWGetCatrgorysAction>(shared_from_this());
    observe(kMWGetAgeFinishNotification, [weak](const core::Notification& n) {
        if (auto self = weak.lock()) {
            self->getAgeFinish(n);
        }
    });
    if (!MWCatalogueHandOffs::agePlansActionIsActive()()) {
        MWCatalogueHandOffs::startAgePlansAction()();
    }
}

void MWGetCatrgorysAction::getAgeFinish(const core::Notification& notification) {
    if (!waitingForAges_) {
        return;
    }
    auto keep = shared_from_this();
    const bool failed = notification.userObjectAs<core::Error>() != nullptr ||
                        (notification.userInfo.is_object() && notification.userInfo.contains("kError"));
    if (failed) {
        // Stays an observer until released, but answers once.
        waitingForAges_ = false;
        reportError(errorOfNotification(notification));
        return;
    }
    if (agePlansStored()) {
        waitingForAges_ = false;
        sendService(std::make_shared<MWGetCategorysService>(ageID_, lastID_));
    }
}

std::shared_ptr<MWCategoryData> MWGetCatrgorysAction::categoryFromReply(const SCategory& source) {
    auto category = std::make_shared<MWCategoryData>();
    category->title = source.strName;
    category->categoryID = catalogueInt32(source.uID);
    if (source.sLogo) {
        category->iconURL = MWImagePiexHelper::picURLWithType(3, source.sLogo->strUrl);
        category->picVersion = catalogueInt32(source.sLogo->uVer);
    }
    category->isVideo = source.eType == 1 ? 1 : 0;
    category->updateTime = source.uStamp;
    return category;
}

void MWGetCatrgorysAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto rsp = response.dataAs<SGetCategorysResp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    core::Json book = MWCatalogueNewMarks::readBookFile();
    const int64_t launch = MWCatalogueNewMarks::launchStamp();
    auto categories = std::make_shared<MWCategoryArray>();
    if (rsp->vecCategorys) {
        for (const SCategory& source : *rsp->vecCategorys) {
            auto category = categoryFromReply(source);
            category->isNew = MWCatalogueNewMarks::updateMark(
                book, MWCatalogueNewMarks::categoryKey(category->categoryID), source.uStamp, launch);
            categories->push_back(std::move(category));
        }
    }
    MWCatalogueNewMarks::writeBookFile(book);
    MWTab1AndTab2DBHelper::saveCategoryData(*categories, ageID_);
    reportData(MWActionData(categories));
}
