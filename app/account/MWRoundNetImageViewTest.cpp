// The avatar view: the default picture, the profile's avatar with its border, and the saved copy of the
// profile's own picture.
#include "app/account/MWRoundNetImageView.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/NetImageTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"

namespace {

class RoundNetImageViewTest : public NetImageUiTest {
protected:
    // Until the request is over, one way or another.
    bool waitForAnswer(const std::shared_ptr<MWNetImageView>& view) {
        return core::RunLoop::main()->runUntil([&] { return !view->isLoading(); });
    }
};

TEST_F(RoundNetImageViewTest, AvatarShowsDefaultWithoutBorderThenTheProfilePictureWithBorder) {
    // Signed out, nothing saved: the bundle's default avatar without a border, and no request.
    auto avatar = MWRoundNetImageView::create(ui::Rect(10, 10, 60, 60));
    window->addSubview(avatar);
    ASSERT_TRUE(avatar->image());
    EXPECT_EQ(avatar->image(), avatar->defaultImage());
    EXPECT_FALSE(avatar->isLoading());
    EXPECT_EQ(avatar->borderWidth(), 0);
    EXPECT_EQ(avatar->layer().cornerRadius(), 0);

    // A profile with an avatar address: it loads, gets the dark blue 4-point border with corner radius 6,
    // and is saved for the next avatar view.
    const std::string address = url("/images/album_102.png");
    ASSERT_TRUE(core::files::createFolders(MWUtilityClass::fileWithPath("userInfo")));
    ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"),
                                          core::Json{{"userPic", address}, {"userName", "豆豆"}}));
    avatar->refresh();
    EXPECT_TRUE(avatar->isLoading());
    ASSERT_TRUE(waitForAnswer(avatar));
    ASSERT_TRUE(avatar->isLoaded());
    EXPECT_EQ(avatar->image()->pixelWidth(), 200);
    EXPECT_EQ(avatar->borderWidth(), 4);
    EXPECT_EQ(avatar->cornerRadius(), 6);
    EXPECT_EQ(avatar->layer().cornerRadius(), 6);
    EXPECT_TRUE(avatar->layer().masksToBounds());
    EXPECT_TRUE(avatar->shapeLayer().dashPattern.empty());
    EXPECT_EQ(avatar->shapeLayer().strokeColor, ui::Color::rgb(6, 59, 104));
    ASSERT_TRUE(core::files::isRegularFile(MWRoundNetImageView::savedAvatarPath()));

    // The saved avatar is shown at once, without the network, with the caller's border.
    server.stop();
    auto next = std::make_shared<MWRoundNetImageView>(ui::Rect(0, 0, 40, 40));
    next->setChangeBorderWidth(1);
    next->setChangeBorderColor(ui::Color::rgb(200, 200, 200));
    next->refresh();
    EXPECT_FALSE(next->isLoading());
    ASSERT_TRUE(next->isLoaded());
    EXPECT_EQ(next->image()->pixelWidth(), 200);
    EXPECT_EQ(next->borderWidth(), 1);
    EXPECT_EQ(next->shapeLayer().strokeColor, ui::Color::rgb(200, 200, 200));
    // Back to the default picture: no border again.
    next->setImage(next->defaultImage());
    EXPECT_EQ(next->borderWidth(), 0);
    EXPECT_EQ(next->layer().cornerRadius(), 0);
}

TEST_F(RoundNetImageViewTest, AvatarSavesOnlyTheProfilesOwnPicture) {
    ASSERT_TRUE(core::files::createFolders(MWUtilityClass::fileWithPath("userInfo")));
    ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"),
                                          core::Json{{"userPic", url("/images/album_102.png")}}));
    auto other = MWRoundNetImageView::create(ui::Rect(0, 0, 40, 40));
    ASSERT_TRUE(waitForAnswer(other));
    std::remove(MWRoundNetImageView::savedAvatarPath().c_str());
    // Someone else's avatar in the same kind of view.
    other->setUrlPath(url("/images/category_12.png"));
    ASSERT_TRUE(waitForAnswer(other));
    EXPECT_TRUE(other->isLoaded());
    EXPECT_FALSE(core::files::exists(MWRoundNetImageView::savedAvatarPath()));
}

} // namespace
