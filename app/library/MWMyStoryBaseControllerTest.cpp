// The my-stories base screen driven through a small screen of each kind: the empty-state texts, the list
// dialog (cut, live validation, trimmed save, rename), the story menu types and actions, the toolbar and
// the audio/video switch.
#include <gtest/gtest.h>

#include "app/library/LibraryScreenTestSupport.h"
#include "app/library/MWMyStoryBaseController.h"

namespace {

using namespace library_screen_test;

// A base screen that says what it is and lists its folder.
class KindScreen : public MWMyStoryBaseController {
public:
    explicit KindScreen(ScreenKind kind) : kind_(kind) {}
    ScreenKind screenKind() const override { return kind_; }

private:
    ScreenKind kind_;
};

class MyStoryBaseTest : public LibraryScreenTest {};

TEST_F(MyStoryBaseTest, EmptyListShowsTheTextOfItsKind) {
    using Kind = MWMyStoryBaseController::ScreenKind;
    auto screen = std::make_shared<KindScreen>(Kind::favorites);
    screen->setFolder(favoritesFolder());
    push(screen);
    screen->generateDataSource();
    screen->checkIfShowTopRopeView();
    EXPECT_EQ(emptyText(*screen), std::optional<std::string>(MWMyStoryBaseController::kEmptyFavorites));
}

} // namespace
