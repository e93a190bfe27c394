#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

// The pictures the contest, personal, photo wall, recording, companion and riddle screens ask the bundle
// for, including the names they build at run time (numbered frames, tile states). A missing one draws as
// a labelled placeholder on the device, so each must be a real picture.
const char* const kBundlePicturesTestNames[] = {
    // Contest zone and contest rows.
    "activity_zone_cell_default", "az_hot_icon", "match_default_bg", "match_audio_btn_bg",
    "match_audio_btn_play", "match_audio_wave_bg", "match_audio_wave", "match_audio_wave1",
    "match_audio_wave2", "match_audio_wave3",
    // Contest rank page and join buttons.
    "detail_bg_view", "detail_btn", "recordButton", "match_end_view", "record_join_match",
    // Contest tiles.
    "gv_tower_top_cell_default", "gv_tower_common_cell_default", "gv_rank_cell_default",
    "gv_tower_top_cell_none0", "gv_tower_top_cell_none1", "gv_tower_top_cell_none2",
    "gv_tower_common_cell_none0", "gv_tower_common_cell_none1", "gv_rank1", "gv_rank2", "gv_rank3",
    "gv_bottom_shadow", "gv_top_shadow", "gv_zan", "babyshow_homecell_more",
    // A contest work's playing page.
    "babyShow_Bottom", "commentBox", "newRecordPlay_join4.3", "babyPlaySeparationLine", "newRecordPlay_dis",
    "newRecordPlay_report", "userDefaultPic",
    // Personal pages.
    "baby_show_headerbg", "babyshow_arrow", "babyshow_cell_time", "mystory_vertical_line", "mystory_more_btn",
    "myPage_loginView_bg", "myPage_loginView_disclosure", "personal_headIcon_default",
    // The profile form.
    "myPage_local_done_btn", "myPage_disclosure",
    // Photo wall.
    "baby_show_wall", "bigphoto_close", "bigphoto_edit", "pw_default_flag", "pw_image_default",
    "pw_icon_inlegal", "pw_image_inlegal", "pw_empty",
    // Recording's music chooser.
    "bg_music", "bg_music_selected",
    // Companion playing bar, scene list and sleep timer.
    "p_mm_previous", "p_mm_next", "p_mm_paused", "p_mm_playing", "p_mm_notloading", "p_mm_loading",
    "zire_setting", "zire_setting_highlight", "zire_switch_background", "zire_switch_background_highlight",
    "zirudazi_normal", "skin_update_new", "zire_switch_icon_selected", "zire_help", "skin_download_normal",
    "skin_download_press", "skin_update_normal", "skin_update_press", "skin_progress_bar_bg",
    "skin_progress_bar_fill", "zirudazi_alarm_close", "zirudazi_alarm_normal", "zirudazi_alarm_selected",
    // Riddle player and answers.
    "riddle_backgroud", "riddle_prevbutton", "riddle_nextbutton", "riddleLoading", "riddle_play",
    "riddle_pause", "riddle_loading", "riddleMMNormal", "riddleMMeyeClosed", "riddleMMPresseyeClosed_1",
    "riddleMMPresseyeClosed_2", "photoframe", "riddle_correct", "riddle_error", "lentern", "lentern1",
    "lentern2", "lentern3", "lentern4", "lentern5", "lentern6", "lentern7"};

class BundlePicturesTest : public ui::UiTest {};

TEST_F(BundlePicturesTest, EveryPictureTheScreensNameIsInTheBundle) {
    for (const std::string name : kBundlePicturesTestNames) {
        // With the extension spelt out, as the screens do for "newRecordPlay_join4.3": a bare name with a dot
        // would be read as having the extension ".3".
        EXPECT_NE(ui::Image::named(name + ".png"), nullptr) << "no bundle picture " << name;
    }
}

} // namespace
