// Another user's page as the content server's sample authors give it: their places, and the empty view of a
// user without works, whose picture keeps its proportions above its text.
#include <gtest/gtest.h>

#include "app/account/MWSomebodyHeaderView.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/account/wired/WorkPagesTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/ImageView.h"
#include "testing/content-server/AccountServant.h"
#include "testing/content-server/ContestCatalogue.h"

namespace account_test {
namespace {

// Opens another user's page against the test content server and reads what its header and its
// empty view show. A page is pushed without animation and handed back once its list and info
// requests have ended, so the checks see the server's answers. The server's protocol is shared
// state: it is reset before and after a test, and a test that needs its own answers installs them
// before the launch.
class SomebodyPagePlacesTest : public CommandServerTest {
protected:
    void SetUp() override {
        // The base class goes first, because the next line already uses server_.
        CommandServerTest::SetUp();
        server_->protocol().reset();
    }
    void TearDown() override {
        // The clock runs on for five seconds while the protocol still has the test's answers; the
        // reset and the base class's teardown follow in that order.
        advance(5);
        server_->protocol().reset();
        CommandServerTest::TearDown();
    }

    std::shared_ptr<MWSomebodyHomePageController> openPage(uint32_t user) {
        auto page = MWSomebodyHomePageController::initWithUserId(user);
        MWHelper::selectedNavigationController()->pushViewController(page, false);
        // The wait needs both requests to have ended, as the header and the list are filled by
        // different ones. A timeout after ten seconds is reported as a failure, but the page is
        // still returned and the test goes on.
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [&] { return !page->hasListAction() && !page->hasInfoAction(); }, std::chrono::seconds(10)));
        return page;
    }
};

TEST_F(SomebodyPagePlacesTest, SampleAuthorsShowTheirPlace) {
    launchLater();
    constexpr int32_t kFirst = content_server::ContestCatalogue::kFirstAuthor;
    auto first = openPage(uint32_t(kFirst));
    EXPECT_EQ(first->header()->region()->text(), " 北京市");
    auto second = openPage(uint32_t(kFirst + 1));
    EXPECT_EQ(second->header()->region()->text(), " 深圳市");

    const content_server::ContestCatalogue catalogue(0, "");
    // Two pages stand for the page itself; the whole range of authors is checked through the
    // static regionText, without opening a page for each. "地点未知" is the text for a place not
    // known, so a district code missing from the region table fails here.
    for (int32_t i = 0; i < content_server::ContestCatalogue::kAuthors; ++i) {
        const auto author = catalogue.author(kFirst + i);
        ASSERT_TRUE(author);
        const auto district = (*author)["district"].get<int32_t>();
        EXPECT_NE(MWSomebodyHeaderView::regionText(district), "地点未知")
            << "author " << i << ": " << district;
    }
}

TEST_F(SomebodyPagePlacesTest, TheEmptyViewKeepsItsPicturesProportionsAboveItsText) {
    auto requests = std::make_shared<SeenRequests>();
    serveWorkPages(server_->protocol(), 532, requests, 0, SIZE_MAX, [](int id) {
        return core::Json{{"id", id}};
    });
    launchLater();
    auto page = openPage(uint32_t(content_server::AccountServant::kSampleQuietUser));
    auto empty = page->tableView()->viewWithTag(MWSomebodyHomePageController::kEmptyViewTag);
    ASSERT_TRUE(empty);
    std::shared_ptr<ui::ImageView> picture;
    std::shared_ptr<ui::Label> text;
    // The subviews are told apart by type, not by order; of two with the same type the later one
    // would be checked.
    for (const auto& sub : empty->subviews()) {
        if (auto p = std::dynamic_pointer_cast<ui::ImageView>(sub)) picture = p;
        if (auto t = std::dynamic_pointer_cast<ui::Label>(sub)) text = t;
    }
    // The left edge expected below comes from centring in a width of 320: (320 - 149) / 2 = 85.5.
    ASSERT_TRUE(picture && text);
    // "default_normal.png" is 149 x 97 points, centred 45 points from the view's top.
    EXPECT_EQ(picture->frame(), (ui::Rect{85.5, 45, 149, 97}));
    EXPECT_EQ(text->text(), "目前没有上传的作品哦~");
    // The picture ends at 45 + 97 = 142, so the text may start at 142 or lower.
    EXPECT_GE(text->frame().origin.y, 45 + 97) << "the text under the picture";
}

} // namespace
} // namespace account_test
