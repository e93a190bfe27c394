#pragma once
// MWPhotoWallGetListAction: asks for the signed-in user's photo-wall list (command 524, the signed-in
// micro-cloud envelope). So far it only reports whether the list came (onAction with no data) or the
// reply's error; storing and downloading the photos belong to the photo wall.
//
// Threads and ownership as MWBaseAction.
#include <cstdint>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWPhotoWallGetListService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 524;
    int64_t theCID() override { return kCID; }
};

class MWPhotoWallGetListAction : public MWBaseAction {
public:
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
};
