#pragma once
// Test support for the account's requests against the local content server: the app launched and signed in
// with QQ through the sign-up page (so the user service holds a live ticket), and the sign-in itself for a
// case that needs a fresh one.
//
//     class ProfileRequestsTest : public account_test::SignedInServerTest {};
//     ASSERT_NO_FATAL_FAILURE(signInWithQQ());   // again, after the servant forgot its tickets
#include <gtest/gtest.h>

#include <chrono>

#include "app/account/GWLoginSetAction.h"
#include "app/account/GWSIgnUpItem.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/driver/CommandServerTestSupport.h"

namespace account_test {

class SignedInServerTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        launchLater();
        ASSERT_NO_FATAL_FAILURE(signInWithQQ());
    }
    void TearDown() override {
        GWSignUpManager::sharedInstance()->closePage();
        GWLoginSetAction::destroy();
        server_->protocol().reset();
        CommandServerTest::TearDown();
    }
    template <typename F> static bool wait(F done) {
        return core::RunLoop::main()->runUntil(done, std::chrono::milliseconds(10000));
    }
    // A real sign-in through the QQ page: it gives the live ticket the user service checks.
    static void signInWithQQ() {
        GWSIgnUpItem item;
        item.setPlatform(1);
        GWSignUpManager::signWithItem(item);
        auto manager = GWSignUpManager::sharedInstance();
        ASSERT_TRUE(wait([&] { return manager->page() && manager->page()->pageTitle() == "QQ登录"; }));
        manager->page()->submitForm();
        ASSERT_TRUE(wait([] { return MWAccountCommonMethod::isLogin(); }));
    }
};

} // namespace account_test
