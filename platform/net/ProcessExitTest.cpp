#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/testing/ExitCheckTestSupport.h"
#include "platform/net/ImageCache.h"
#include "platform/net/Reachability.h"

namespace net {
namespace {

TEST(ProcessExitTest, SharedCacheAndReachabilityOutliveStaticDestruction) {
    core::testing::expectUsableAtExit([](const std::string&) {
        auto watcher = Reachability::reachabilityForInternetConnection();
        watcher->startNotifier();
        Reachability::setNetworkStatus(ReachableViaWWAN);
        Reachability::setNetworkStatus(ReachableViaWiFi);
        watcher->stopNotifier();
        auto cache = ImageCache::shared();
        cache->storeImage(std::make_shared<const std::string>("picture"), "http://example.com/a.png", 7);
        (void)cache->imageForURL<std::string>("http://example.com/a.png");
    });
}

} // namespace
} // namespace net
