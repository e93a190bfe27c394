#pragma once
// The contest requests' tests against the local content server: an action run to its answer, the last
// request the micro-cloud servant received, and a signed-in user (5001, named "Baby") in the login record.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Keychain.h"

class ContestServerTest : public ServerCallTest {
protected:
    static std::shared_ptr<RecordingActionDelegate> run(const std::shared_ptr<MWBaseAction>& action) {
        return startAndWait(action);
    }
    static core::Json sentRequest() { return protocol().lastReceived("/micro_cloud/")->envelope; }
    static void signIn() {
        account_test::writeProfile("Baby");
        auto keychain = core::Keychain::shared();
        for (auto [key, value] :
             {std::pair{"garrowUser", "5001"}, {"openID", "OPEN"}, {"accessToken", "TICKET"}}) {
            core::KeychainQuery query{MWAccountCommonMethod::kLoginRecordService, std::nullopt, key};
            ASSERT_TRUE(
                keychain->set(query, {MWAccountCommonMethod::kLoginRecordService, "", key, value}).ok());
        }
    }
};
