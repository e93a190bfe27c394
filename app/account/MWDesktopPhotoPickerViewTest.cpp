// The desktop album's listing: which files of a folder count as pictures, and their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/account/MWDesktopPhotoPickerView.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(DesktopPhotoPickerTest, APictureFolderListsItsPngAndJpegFilesNewestFirst) {
    testing_support::TempDir dir;
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(48);
    struct File {
        const char* name;
        int hoursAfter;
    };
    const File files[] = {
        {"old.png", 1},   {"NEW.JPG", 30},     {"middle.jpeg", 20}, {"same-b.png", 10}, {"same-a.png", 10},
        {"anim.gif", 40}, {".hidden.png", 45}, {"png", 44},         {"notes.txt", 43},
    };
    for (const auto& f : files) {
        std::ofstream(dir.path() / f.name) << "x";
        fs::last_write_time(dir.path() / f.name, base + std::chrono::hours(f.hoursAfter));
    }
    fs::create_directories(dir.path() / "folder.png");
    EXPECT_EQ(MWDesktopPhotoPickerView::picturesIn(dir.str()),
              (std::vector<std::string>{"NEW.JPG", "middle.jpeg", "same-a.png", "same-b.png", "old.png"}));
    EXPECT_TRUE(MWDesktopPhotoPickerView::picturesIn((dir.path() / "missing").string()).empty());

    // A folder named twice (the pictures folder being the home folder) is listed once; empty ones not at
    // all.
    fs::create_directories(dir.path() / "empty");
    MWDesktopPhotoPickerView picker({dir.str(), dir.str() + "/", (dir.path() / "empty").string()}, {});
    ASSERT_EQ(picker.folders().size(), 1u);
    EXPECT_EQ(picker.folders()[0].path, dir.str());
}

} // namespace
