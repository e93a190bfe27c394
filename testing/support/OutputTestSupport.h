#pragma once
// Where tests put files meant to be looked at afterwards (rendered screens, pictures).
//
//     auto dir = testing_support::outputFolder("common-views");
//     ui::Renderer::writeScreenPng((dir / "menu.png").string());
//
// The folder is $STORYAPP_TEST_OUTPUT/<name> when that variable is set, else test-output/<name> beside the
// test executable (the build tree). It never depends on the working folder, so running a test program from
// the source tree leaves nothing there. The folder is created; failure to create it throws.
#include <filesystem>
#include <string>

namespace testing_support {

std::filesystem::path outputFolder(const std::string& name);

} // namespace testing_support
