# How the test programs are cut into CTest tests (storyapp_test_shards in StoryApp.cmake).
#
# STORYAPP_TEST_SECONDS_<program> is the program's run time in the test build (sanitizers, on a loaded
# machine): the sum of its shards' times in a `ctest` run; update it when a program's tests grow much. A
# program not listed counts as one shard. Each shard runs about STORYAPP_TEST_SHARD_SECONDS of tests in one
# process: short enough that two cores stay busy to the end, long enough that start-up stays small.
set(STORYAPP_TEST_SHARD_SECONDS 25 CACHE STRING "Run time of one test shard, in seconds")
# One test may run STORYAPP_TEST_TIMEOUT seconds before the shard runner stops it and goes on with the
# rest of its shard; a whole shard gets STORYAPP_TEST_SHARD_TIMEOUT.
set(STORYAPP_TEST_TIMEOUT 600)
set(STORYAPP_TEST_SHARD_TIMEOUT 3000)

set(STORYAPP_TEST_SECONDS_app_account_tests 10)
set(STORYAPP_TEST_SECONDS_app_catalogue_tests 27)
set(STORYAPP_TEST_SECONDS_app_community_tests 13)
set(STORYAPP_TEST_SECONDS_app_companion_tests 17)
set(STORYAPP_TEST_SECONDS_app_contest_tests 12)
set(STORYAPP_TEST_SECONDS_app_courses_tests 16)
set(STORYAPP_TEST_SECONDS_app_driver_tests 60)
set(STORYAPP_TEST_SECONDS_app_foundation_tests 6)
set(STORYAPP_TEST_SECONDS_app_home_tests 34)
set(STORYAPP_TEST_SECONDS_app_kit_tests 9)
set(STORYAPP_TEST_SECONDS_app_library_tests 34)
set(STORYAPP_TEST_SECONDS_app_player_tests 43)
set(STORYAPP_TEST_SECONDS_app_protocol_tests 38)
set(STORYAPP_TEST_SECONDS_app_recording_tests 34)
set(STORYAPP_TEST_SECONDS_app_shell_tests 80)
set(STORYAPP_TEST_SECONDS_app_statistics_tests 25)
set(STORYAPP_TEST_SECONDS_app_wired_tests 182)
set(STORYAPP_TEST_SECONDS_content_server_tests 60)
set(STORYAPP_TEST_SECONDS_platform_core_tests 4)
set(STORYAPP_TEST_SECONDS_platform_media_tests 6)
set(STORYAPP_TEST_SECONDS_platform_net_tests 6)
set(STORYAPP_TEST_SECONDS_platform_sdk_tests 1)
set(STORYAPP_TEST_SECONDS_platform_store_tests 8)
set(STORYAPP_TEST_SECONDS_platform_ui_tests 30)
