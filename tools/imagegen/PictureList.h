#pragma once
// Every picture of the bundle that is our own artwork, in one list. Add a line to add a picture; sizes are
// in points, and each picture is written at scale 2 as "<name>@2x.png" (the bundle looks for "@2x" first).
//
// Styles: Card (rounded card with a title), Face (a smiling face on a coloured ground), Smile (the face
// alone), Avatar (a head and shoulders in a circle), Icon (a rounded square with a short label), Placeholder
// (a grey frame with a picture glyph), Frame (a rounded border, clear inside), Ring (a loading ring with a
// gap), Dot (a filled circle), Pill (a bar with round ends), Bubble (a disc with a ring and an optional
// label), Panel (a rectangle with small round corners, for stretchable backgrounds), PanelUp and PanelDown (a
// panel with an arrow on its top or bottom edge, right of the left cap), Rope (two ropes holding a swing
// seat), Clear (nothing drawn: a fully transparent picture), SwitchOff and SwitchOn (a switch track centred
// in the picture, its knob left or right), Chevron (a ">" stroke on a clear ground), ChevronDown (a "v"
// stroke on a clear ground), Glyph (the text alone on a clear ground), Badge (the text on a rounded square,
// sized like Glyph), Disc (a filled circle with the text, sized like Glyph), Magnifier (a lens and its
// handle), Clock (a clock face with its hands), CheckOn and CheckOff (a tick box, ticked or empty, with the
// text right of it), Shade (a wheel's shadow: fading from the accent at the top and bottom edges to clear
// in the middle), Speech (a speech bubble), Help (the companion playing screen's help: its controls named
// over a dimmed, see-through ground), Character (the radio's companion: a face rising from a ground band at
// the picture's foot, clear above it, so that what lies behind shows), Tint (a see-through dark fill with a
// border: the ground a white label is drawn over), Board (the radio's board: a Frame with a
// plate in the accent colour under the status text the screen lays at (100, 37, 80, 20)), Track (a 5-point
// bar with round ends across the picture's width, centred in its height: a slider's bar that a view uncovers
// from the left), TrackTop (the same bar along the picture's top edge), QrCode (the QR code of `text`, black
// modules on white with a four-module quiet zone, each module a whole number of pixels), BubbleInset (a
// Bubble whose disc keeps `textSize` points clear inside the picture's edges, drawn without a text),
// IconRaised (an Icon in the upper part of the picture, 12 points clear below it: for a button at a window's
// foot), Waves (sound going out: a small dot at the left edge's middle and, right of it, as many arcs
// opening towards it as `text` holds ")" characters; clear elsewhere, so it never reads as a loading ring).
//
// The text size is the style's own unless `textSize` gives one (in points).
#include <string>
#include <vector>

namespace imagegen {

enum class Style {
    Card,
    Face,
    Smile,
    Avatar,
    Icon,
    Placeholder,
    Frame,
    Ring,
    Dot,
    Pill,
    Bubble,
    Panel,
    PanelUp,
    PanelDown,
    Rope,
    Clear,
    SwitchOff,
    SwitchOn,
    Chevron,
    ChevronDown,
    Glyph,
    Badge,
    Disc,
    Magnifier,
    Clock,
    CheckOn,
    CheckOff,
    Shade,
    Speech,
    Help,
    Character,
    Tint,
    Board,
    Track,
    TrackTop,
    BubbleLeft,
    PanelHead,
    QrCode,
    BubbleInset,
    IconRaised,
    Waves
};

struct Picture {
    std::string name; // file name without "@2x" and extension
    double width;
    double height;
    Style style;
    unsigned background; // 0xRRGGBB
    unsigned accent;     // 0xRRGGBB
    std::string text;    // drawn by Card, Icon, Bubble and the styles with a text
    double textSize = 0; // points; 0: the style's own size
};

inline const std::vector<Picture>& pictureList() {
    static const std::vector<Picture> list = {
        // The playing screen's default story picture; the story's name is drawn over its lower band.
        {"playerDefault", 580, 380, Style::Card, 0xCFE8B8, 0x7DB35A, ""},
        // The picture of a story that has none yet (with "正在缓冲，请稍后" under it).
        {"default_happy", 447, 291, Style::Face, 0xF7F5F1, 0xF2B33D, ""},
        // The avatar shown before the user's own.
        {"myHomePageHeadIcon", 60, 60, Style::Avatar, 0xBFDDF2, 0x3F7FB0, ""},
        // Pictures the network picture views show while a picture loads.
        {"defaultStoryIcon", 55, 55, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"defaultStoryPicture", 290, 190, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        // The launch picture under the splash, and the welcome pages (five for a new user, two otherwise).
        {"Default", 320, 480, Style::Card, 0xBFE3F5, 0x2F8FCF, "蓝豆豆呀 故事时间"},
        {"welcome46_1", 320, 480, Style::Card, 0xFCE9C8, 0xF29A2E, "听故事 长知识"},
        {"welcome46_2", 320, 480, Style::Card, 0xD8F0D0, 0x5DAA4A, "儿歌 童谣 天天唱"},
        {"welcome46_3", 320, 480, Style::Card, 0xE3DDF5, 0x7A62C2, "录下宝宝的声音"},
        {"welcome46_4", 320, 480, Style::Card, 0xF7D9DF, 0xD9577A, "下载后随时收听"},
        {"welcome46_5", 320, 480, Style::Card, 0xCDEBF2, 0x2C9AB4, "选择宝宝的年龄"},
        {"welcome1", 320, 480, Style::Card, 0xFCE9C8, 0xF29A2E, "新版本 新故事"},
        {"welcome2", 320, 480, Style::Card, 0xCDEBF2, 0x2C9AB4, "快来听吧"},
        {"welcome_done", 105, 35, Style::Icon, 0xF29A2E, 0xFFFFFF, "开始体验"},
        {"welcome_page_count_1", 18, 18, Style::Dot, 0xFFFFFF, 0xB9B4AA, ""},
        {"welcome_page_count_2", 18, 18, Style::Dot, 0xFFFFFF, 0xB9B4AA, ""},
        {"welcome_page_count_3", 18, 18, Style::Dot, 0xFFFFFF, 0xB9B4AA, ""},
        {"welcome_page_count_4", 18, 18, Style::Dot, 0xFFFFFF, 0xB9B4AA, ""},
        {"welcome_page_count_5", 18, 18, Style::Dot, 0xFFFFFF, 0xB9B4AA, ""},
        // The selected dot: a white disc in a dark ring, seen on every page's ground (the first page's is the
        // orange of the app's own colour).
        {"welcome_page_count_1_selected", 18, 18, Style::Bubble, 0xFFFFFF, 0x5A3A1A, ""},
        {"welcome_page_count_2_selected", 18, 18, Style::Bubble, 0xFFFFFF, 0x5A3A1A, ""},
        {"welcome_page_count_3_selected", 18, 18, Style::Bubble, 0xFFFFFF, 0x5A3A1A, ""},
        {"welcome_page_count_4_selected", 18, 18, Style::Bubble, 0xFFFFFF, 0x5A3A1A, ""},
        {"welcome_page_count_5_selected", 18, 18, Style::Bubble, 0xFFFFFF, 0x5A3A1A, ""},
        // Navigation bar: backgrounds, the text button, the back arrows and the feedback bubble.
        {"nav_translucent_bg", 320, 44, Style::Icon, 0x2A86C4, 0x2A86C4, ""},
        {"nav_default_bg", 320, 44, Style::Icon, 0xF7F7F5, 0xF7F7F5, ""},
        {"nav_button_bg", 50, 28, Style::Icon, 0x42423F, 0xFFFFFF, ""},
        {"nav_back_arrow", 35, 22, Style::Icon, 0x8CC152, 0xFFFFFF, "<"},
        {"nav_back_arrow_2", 35, 22, Style::Icon, 0xEDEBE6, 0x2F2D2D, "<"},
        // The playing page's back button (the page slides down).
        {"p_back_button", 31, 33, Style::Icon, 0xF7F5F1, 0x8CC152, "∨"},
        {"baby_show_msg", 65, 30, Style::Tint, 0xFFFFFF, 0xFFFFFF, ""},
        // Root tab bar: the four tab buttons and their text pictures, the middle playing button and the
        // mini player's parts.
        {"t_home", 34, 33, Style::Icon, 0xEDEBE6, 0x8A8A8A, "首"},
        {"t_category", 34, 33, Style::Icon, 0xEDEBE6, 0x8A8A8A, "类"},
        {"t_babyshow", 34, 33, Style::Icon, 0xEDEBE6, 0x8A8A8A, "秀"},
        {"t_mine", 34, 33, Style::Icon, 0xEDEBE6, 0x8A8A8A, "我"},
        {"t_home_selected", 34, 33, Style::Icon, 0x8CC152, 0xFFFFFF, "首"},
        {"t_category_selected", 34, 33, Style::Icon, 0x8CC152, 0xFFFFFF, "类"},
        {"t_babyshow_selected", 34, 33, Style::Icon, 0x8CC152, 0xFFFFFF, "秀"},
        {"t_mine_selected", 34, 33, Style::Icon, 0x8CC152, 0xFFFFFF, "我"},
        {"t_home_text", 35, 13, Style::Icon, 0xF7F7F5, 0x5D5D5D, "首页"},
        {"t_category_text", 35, 13, Style::Icon, 0xF7F7F5, 0x5D5D5D, "分类"},
        {"t_babyshow_text", 35, 13, Style::Icon, 0xF7F7F5, 0x5D5D5D, "宝贝秀"},
        {"t_mine_text", 35, 13, Style::Icon, 0xF7F7F5, 0x5D5D5D, "我的"},
        {"t_playing_bg", 48, 48, Style::Icon, 0x8CC152, 0xFFFFFF, ""},
        {"t_play_bg", 45, 45, Style::Icon, 0xEDEBE6, 0xFFFFFF, ""},
        {"t_paused", 45, 45, Style::Icon, 0x8CC152, 0xFFFFFF, "▶"},
        {"t_playing", 45, 45, Style::Icon, 0x8CC152, 0xFFFFFF, "❚❚"},
        {"t_loading", 45, 45, Style::Icon, 0x8CC152, 0xFFFFFF, "…"},
        {"t_next", 45, 45, Style::Icon, 0xEDEBE6, 0x5D5D5D, "▶▶"},
        {"t_playing_new_next", 45, 45, Style::Icon, 0xEDEBE6, 0xC8C8C8, "▶▶"},
        {"t_icon_mask", 45, 45, Style::Frame, 0xFFFFFF, 0xDDDDDD, ""},
        {"t_middle_default", 45, 45, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"cell_onestory_default", 45, 45, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"t_playing_radio", 45, 45, Style::Icon, 0x2C9AB4, 0xFFFFFF, "FM"},
        // The older drawn tab bar.
        {"player_green", 320, 66, Style::Icon, 0x8CC152, 0xFFFFFF, ""},
        {"tabBarItem_1", 80, 49, Style::Icon, 0x6FA23F, 0xFFFFFF, "首页"},
        {"tabBarItem_2", 80, 49, Style::Icon, 0x6FA23F, 0xFFFFFF, "分类"},
        {"tabBarItem_3", 80, 49, Style::Icon, 0x6FA23F, 0xFFFFFF, "宝贝秀"},
        {"tabBarItem_4", 80, 49, Style::Icon, 0x6FA23F, 0xFFFFFF, "我"},
        {"tabBarItem_selected_1", 80, 49, Style::Icon, 0xF29A2E, 0xFFFFFF, "首页"},
        {"tabBarItem_selected_2", 80, 49, Style::Icon, 0xF29A2E, 0xFFFFFF, "分类"},
        {"tabBarItem_selected_3", 80, 49, Style::Icon, 0xF29A2E, 0xFFFFFF, "宝贝秀"},
        {"tabBarItem_selected_4", 80, 49, Style::Icon, 0xF29A2E, 0xFFFFFF, "我"},
        // The tab bar's picture of a story without one.
        {"storyDefaultIcon", 45, 45, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        // Waiting, error and empty views: the shared picture, the turning ring inside it, the older
        // waiting view's picture and dots, and the empty view's fallback pictures.
        {"default_normal", 149, 97, Style::Face, 0xEFEDE8, 0xF2B33D, ""},
        {"loadingGreen", 90, 90, Style::Ring, 0xFFFFFF, 0x6CBC45, ""},
        {"loading", 200, 111, Style::Icon, 0xF7F5F1, 0x8CC152, "加载中"},
        {"point", 10, 10, Style::Dot, 0xFFFFFF, 0x8CC152, ""},
        {"zirudazijianying", 149, 97, Style::Avatar, 0xE3EEF5, 0x063B68, ""},
        {"zirudazijianying_brown", 149, 97, Style::Avatar, 0xF3E9DC, 0x8B5A2B, ""},
        // Badges, the date header of recording lists and the progress bar.
        {"downLoadNum", 17, 17, Style::Dot, 0xFFFFFF, 0xF04B3C, ""},
        {"badge_image_bg", 21, 17, Style::Pill, 0xFFFFFF, 0xF9D648, ""},
        {"babyshow_date", 50, 50, Style::Bubble, 0xFFFFFF, 0x27A0E1, ""},
        {"baby_show_today", 50, 50, Style::Bubble, 0x1A6FA8, 0xFFFFFF, "今天"},
        {"progress_bar_bg", 13, 5, Style::Pill, 0xFFFFFF, 0xDDDDDD, ""},
        {"progress_bar_fill", 13, 5, Style::Pill, 0xFFFFFF, 0x8CC152, ""},
        {"ropeView", 320, 100, Style::Rope, 0xFFFFFF, 0xA0784B, ""},
        {"network_view_bg", 200, 160, Style::Panel, 0x000000, 0x000000, ""},
        // The recording screens: the star field, the round record button, the record time strip, the title
        // bar, the play buttons, the music chooser and its buttons, the add-photo prompts, the photo
        // slideshow's default picture, the record pages' button bar and the local page's bottom buttons.
        {"star_bg", 30, 30, Style::Dot, 0x6FAEF2, 0x8DC0F5, ""},
        {"star_shining", 30, 30, Style::Dot, 0x6FAEF2, 0xFFD83A, ""},
        {"newRecordStart", 64, 64, Style::Bubble, 0xF04B3C, 0xFFFFFF, "录音"},
        {"newRecordComplete", 64, 64, Style::Bubble, 0x8CC152, 0xFFFFFF, "完成"},
        {"new_record_bg", 320, 100, Style::TrackTop, 0xFFFFFF, 0x3F7FC4, ""},
        {"new_record_cache", 320, 21, Style::Track, 0xFFFFFF, 0xD6E8FA, ""},
        {"new_record_progress", 320, 21, Style::Track, 0xFFFFFF, 0xF7B51E, ""},
        {"newRecordPlay_NavbarBg", 320, 64, Style::Panel, 0x2F8FCF, 0x2F8FCF, ""},
        {"newRecordPlay_play", 50, 50, Style::Bubble, 0xF7B51E, 0xFFFFFF, "播放"},
        {"newRecordPlay_pause", 50, 50, Style::Bubble, 0xF7B51E, 0xFFFFFF, "暂停"},
        {"record_saveBtn", 100, 40, Style::Icon, 0x5C9A2E, 0xFFFFFF, "保存"},
        // The save button in the music chooser confirms the choice: the main mode's button in the chooser's
        // colour, with its word.
        {"bg_music_sure", 100, 40, Style::Icon, 0xF7B51E, 0xFFFFFF, "确定"},
        {"addbgmusic_icon", 280, 40, Style::BubbleLeft, 0xF7B51E, 0xFFFFFF, "♪"},
        {"bg_music0", 55, 55, Style::Bubble, 0xB5D3F0, 0xFFFFFF, "原声"},
        {"bg_music_selected0", 55, 55, Style::Bubble, 0xF7B51E, 0xFFFFFF, "原声"},
        {"bg_music1", 55, 55, Style::Bubble, 0x8CC152, 0xFFFFFF, "♪"},
        {"bg_music2", 55, 55, Style::Bubble, 0x55B0F8, 0xFFFFFF, "♪"},
        {"bg_music3", 55, 55, Style::Bubble, 0xE97AA8, 0xFFFFFF, "♪"},
        {"bg_music_default", 55, 55, Style::Bubble, 0xB9B4AA, 0xFFFFFF, "♪"},
        {"bg_music_selected1", 55, 55, Style::Bubble, 0xF7B51E, 0xFFFFFF, "♪"},
        {"bg_music_selected2", 55, 55, Style::Bubble, 0xF7B51E, 0xFFFFFF, "♪"},
        {"bg_music_selected3", 55, 55, Style::Bubble, 0xF7B51E, 0xFFFFFF, "♪"},
        {"new_record_addphoto", 100, 100, Style::Icon, 0xFFFFFF, 0x2F8FCF, "+"},
        {"newRecorPlay_addPhoto", 100, 100, Style::Icon, 0xFFFFFF, 0x2F8FCF, "+"},
        {"newRecordPlay_DefaultBg", 320, 320, Style::Card, 0xBFE3F5, 0x2F8FCF, "我的录音"},
        {"babyShow_bg", 320, 70, Style::Panel, 0x4A4540, 0x4A4540, ""},
        {"babyShow_front", 40, 40, Style::Bubble, 0x4A4540, 0xFFFFFF, "上"},
        {"babyShow_Next", 40, 40, Style::Bubble, 0x4A4540, 0xFFFFFF, "下"},
        {"babyShow_playl", 50, 50, Style::Bubble, 0xF7B51E, 0xFFFFFF, "播放"},
        {"babyShow_Pause", 50, 50, Style::Bubble, 0xF7B51E, 0xFFFFFF, "暂停"},
        {"babyShow_Buffer", 60, 60, Style::Ring, 0xFFFFFF, 0xF7B51E, ""},
        {"babyShow_Bufferfinished", 60, 60, Style::Frame, 0xFFFFFF, 0xF7B51E, ""},
        {"myrecord_bottom_btn_bg", 90, 36, Style::Panel, 0x1E78B4, 0x1E78B4, ""},
        // The sleep-timer panel's choice buttons: an empty circle, and a filled one for the running choice.
        {"p_alarm_setting_normal", 20, 20, Style::Bubble, 0xFFFFFF, 0xB9B4AA, ""},
        {"p_alarm_setting_selected", 20, 20, Style::Bubble, 0x8CC152, 0xFFFFFF, ""},
        // The story menu: its header figure and the row icons (grey ones for rows that cannot be used).
        {"myPage_zireIcon", 61, 88, Style::Smile, 0xFFFFFF, 0x8CC152, ""},
        {"myPage_match", 30, 30, Style::Icon, 0x6CBC45, 0xFFFFFF, "赛"},
        {"myPage_check", 30, 30, Style::Icon, 0x27A0E1, 0xFFFFFF, "i"},
        {"myPage_share", 30, 30, Style::Icon, 0xF29A2E, 0xFFFFFF, "享"},
        {"myPage_upload", 30, 30, Style::Icon, 0x6CBC45, 0xFFFFFF, "↑"},
        {"myPage_delete", 30, 30, Style::Icon, 0xE0524A, 0xFFFFFF, "删"},
        {"myPage_favorite_icon", 30, 30, Style::Icon, 0xF06C8C, 0xFFFFFF, "♥"},
        {"myPage_downloading_icon", 30, 30, Style::Icon, 0x6CBC45, 0xFFFFFF, "↓"},
        // The library screens: the story row's frame, marks and menu button, the sort arrow, the list icon,
        // the edit mode's ticks, the downloading rows' type marks and separator, the older row's menu.
        {"cell_circle_bg", 55, 55, Style::Frame, 0xFFFFFF, 0xD9D4C7, ""},
        {"cell_local_flag", 20, 20, Style::Icon, 0x8CC152, 0xFFFFFF, "本"},
        {"local_flag", 30, 16, Style::Icon, 0x8CC152, 0xFFFFFF, "本地"},
        {"cell_more_btn", 44, 44, Style::Icon, 0xF7F5F1, 0x9D815F, "⋯"},
        {"pop_menu_expand", 30, 30, Style::Icon, 0xF7F5F1, 0x9D815F, "⋯"},
        {"cell_playing_icon", 20, 20, Style::Icon, 0xF29A2E, 0xFFFFFF, "♪"},
        {"cell_single_dark_video", 65, 55, Style::Frame, 0xFFFFFF, 0x2F2D2D, ""},
        {"cell_single_edge_audio", 60, 60, Style::Frame, 0xFFFFFF, 0x8CC152, ""},
        // The local stories screen's sort arrow, right of its title on the blue bar: a white "v", the bar
        // around it.
        {"local_sort_arrow", 17, 17, Style::ChevronDown, 0, 0xFFFFFF, ""},
        {"myPage_custom_list_icon", 45, 45, Style::Icon, 0x938EC0, 0xFFFFFF, "列"},
        {"myPage_local_cell_selected_btn", 31, 31, Style::Bubble, 0x8CC152, 0xFFFFFF, "✓"},
        {"myPage_local_cell_unSelected_btn", 31, 31, Style::Bubble, 0xFFFFFF, 0xB9B4AA, ""},
        {"mystory_horizon_line", 320, 1, Style::Panel, 0xD9D4C7, 0xD9D4C7, ""},
        // The course pages, the share panel's QR card and the older lists' arrows.
        {"education_newplay", 75, 75, Style::Bubble, 0x8CC152, 0xFFFFFF, "▶"},
        {"education_pause", 75, 75, Style::Bubble, 0x8CC152, 0xFFFFFF, "❚❚"},
        {"education_huancun", 75, 75, Style::Bubble, 0x8CC152, 0xFFFFFF, "…"},
        {"education_sPlay", 30, 30, Style::Bubble, 0x8CC152, 0xFFFFFF, "▶"},
        {"education_sPause", 30, 30, Style::Bubble, 0x8CC152, 0xFFFFFF, "❚❚"},
        {"education_sHuancun", 30, 30, Style::Bubble, 0x8CC152, 0xFFFFFF, "…"},
        {"education_sPlayBg", 36, 36, Style::Frame, 0xFFFFFF, 0xD9D4C7, ""},
        // Tall enough for the video view's cut of it, the pixel rows 110 to 470.
        {"education_play_new_bg", 320, 235, Style::Card, 0xCDEBF2, 0x2C9AB4, ""},
        // The audio course header's play button stands on this white rim (laid a point left of the 75-point
        // button picture), not on a card.
        {"education_bg", 75, 75, Style::Bubble, 0xFFFFFF, 0xD9D4C7, ""},
        // The video player: the story layout's top and bottom bars and their buttons, the course layout's
        // slim bar, and the progress bar's tracks and thumb (the tracks stretch to the bar's length).
        {"video_top_bg", 568, 32, Style::Icon, 0x1E1E1E, 0x1E1E1E, ""},
        {"video_bottom_bg", 568, 73, Style::Icon, 0x1E1E1E, 0x1E1E1E, ""},
        {"video_back", 20, 20, Style::Icon, 0x1E1E1E, 0xFFFFFF, "<"},
        {"video_play", 49, 49, Style::Bubble, 0xF2B33D, 0xFFFFFF, "▶"},
        {"video_pause", 49, 49, Style::Bubble, 0xF2B33D, 0xFFFFFF, "❚❚"},
        {"video_previous", 27, 17, Style::Icon, 0x1E1E1E, 0xFFFFFF, "◀◀"},
        {"video_next", 27, 17, Style::Icon, 0x1E1E1E, 0xFFFFFF, "▶▶"},
        {"video_progress_black", 20, 4, Style::Pill, 0x000000, 0x4A4A4A, ""},
        {"video_progress_new_black", 20, 4, Style::Pill, 0x000000, 0x8A8A8A, ""},
        {"video_progress_new_yellow", 20, 4, Style::Pill, 0x000000, 0xF2B33D, ""},
        {"video_new2_roundSlider", 16, 16, Style::Dot, 0x000000, 0xF2B33D, ""},
        {"transparentBar", 20, 4, Style::Clear, 0x000000, 0x000000, ""},
        {"education_video_play_back", 568, 40, Style::Icon, 0x2F2D2D, 0x2F2D2D, ""},
        {"education_video_line", 1, 38, Style::Panel, 0x5D5D5D, 0x5D5D5D, ""},
        {"education_video_play", 25, 25, Style::Icon, 0x2F2D2D, 0xFFFFFF, "▶"},
        {"education_video_pause", 25, 25, Style::Icon, 0x2F2D2D, 0xFFFFFF, "❚❚"},
        {"education_new_video_big", 67, 40, Style::Icon, 0x2F2D2D, 0xFFFFFF, "全屏"},
        {"education_new_video_small", 67, 40, Style::Icon, 0x2F2D2D, 0xFFFFFF, "退出"},
        {"education_courseDefault", 290, 145, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        // The current issue's play-count band, at the size of its frame (160 by 20) under the white count:
        // stretched from a small square its rounded border turned into a white oval.
        {"education_playcount", 160, 20, Style::Tint, 0x000000, 0x000000, ""},
        {"education_share", 60, 30, Style::Icon, 0xF29A2E, 0xFFFFFF, "分享"},
        {"education_infoShare", 52, 27, Style::Icon, 0xF29A2E, 0xFFFFFF, "分享"},
        {"education_dian", 6, 6, Style::Dot, 0xFFFFFF, 0x9D815F, ""},
        {"education_left", 10, 10, Style::Frame, 0xFFFFFF, 0xD9D4C7, ""},
        {"education_leftDown", 10, 10, Style::Frame, 0xFFFFFF, 0xD9D4C7, ""},
        {"education_rightUp", 10, 10, Style::Frame, 0xFFFFFF, 0xD9D4C7, ""},
        {"education_rightDown", 10, 10, Style::Frame, 0xFFFFFF, 0xD9D4C7, ""},
        {"education_lark1", 80, 80, Style::Avatar, 0xE3EEF5, 0x3F7FB0, ""},
        {"education_lark2", 80, 80, Style::Avatar, 0xF3E9DC, 0x8B5A2B, ""},
        {"education_lark3", 80, 80, Style::Avatar, 0xE3DDF5, 0x7A62C2, ""},
        {"education_company", 20, 20, Style::Icon, 0x938EC0, 0xFFFFFF, "司"},
        {"education_fengcai", 20, 20, Style::Icon, 0x938EC0, 0xFFFFFF, "采"},
        {"education_rongyu", 20, 20, Style::Icon, 0x938EC0, 0xFFFFFF, "誉"},
        {"education_teach", 20, 20, Style::Icon, 0x938EC0, 0xFFFFFF, "教"},
        // The next issue's date badge (45 by 35 points): the ground its white date and weekday lie on.
        {"education_weak", 45, 35, Style::Panel, 0xC46F1C, 0xC46F1C, ""},
        {"education_weidu", 20, 20, Style::Icon, 0x938EC0, 0xFFFFFF, "维"},
        {"education_work", 20, 20, Style::Icon, 0x938EC0, 0xFFFFFF, "作"},
        {"education_zuopin", 20, 20, Style::Icon, 0x938EC0, 0xFFFFFF, "品"},
        // The QR card's code: the application's download page (the default of "url.download_page").
        {"qrcode", 200, 200, Style::QrCode, 0xFFFFFF, 0x000000, "https://www.landoudou.example/download"},
        {"qrCancel", 30, 30, Style::Bubble, 0xFFFFFF, 0x8A8A8A, "×"},
        {"weiboShare", 200, 120, Style::Card, 0xF7D9DF, 0xD9577A, "分享"},
        // The row menus' button picture, 28 points square inside a 66-point touch area.
        {"get_more", 28, 28, Style::Icon, 0xF7F5F1, 0x9D815F, "⋯"},
        {"cell_hasInlocal", 14, 10, Style::Icon, 0x6CBC45, 0xFFFFFF, "↓"},
        {"cell_isplaying_icon", 16, 16, Style::Bubble, 0xF29A2E, 0xFFFFFF, "♪"},
        {"cell_rightward", 10, 15, Style::Icon, 0xFFFFFF, 0xB9B4AA, ">"},
        {"myPage_add", 30, 30, Style::Icon, 0x6CBC45, 0xFFFFFF, "+"},
        {"myPage_checkAlbum", 30, 30, Style::Icon, 0x7A62C2, 0xFFFFFF, "辑"},
        {"myPage_rename", 30, 30, Style::Icon, 0x2C9AB4, 0xFFFFFF, "名"},
        {"menulist_upload_negative", 30, 30, Style::Icon, 0xDDDDDD, 0x9A9A9A, "↑"},
        {"menulist_match_negative", 30, 30, Style::Icon, 0xDDDDDD, 0x9A9A9A, "赛"},
        {"menulist_download_negative", 30, 30, Style::Icon, 0xDDDDDD, 0x9A9A9A, "↓"},
        // The list pop-up menu: its bubble (arrow up, or down when it opens upwards) and its buttons.
        {"pop_menu_bg", 60, 66, Style::PanelUp, 0x3A3A3A, 0x3A3A3A, ""},
        {"pop_menu_bg_reverse", 60, 66, Style::PanelDown, 0x3A3A3A, 0x3A3A3A, ""},
        {"pop_menu_download", 50, 50, Style::Icon, 0x3A3A3A, 0xFFFFFF, "↓"},
        {"pop_menu_download_already", 50, 50, Style::Icon, 0x3A3A3A, 0x8A8A8A, "✓"},
        {"pop_menu_favorite", 50, 50, Style::Icon, 0x3A3A3A, 0xFFFFFF, "♡"},
        {"pop_menu_favorited_already", 50, 50, Style::Icon, 0x3A3A3A, 0xF06C8C, "♥"},
        {"pop_menu_add_to", 50, 50, Style::Icon, 0x3A3A3A, 0xFFFFFF, "+"},
        {"pop_menu_album_info", 50, 50, Style::Icon, 0x3A3A3A, 0xFFFFFF, "辑"},
        {"pop_menu_delete", 50, 50, Style::Icon, 0x3A3A3A, 0xFFFFFF, "删"},
        // The download-all button of the older list screens.
        {"allDownloadBtn", 80, 30, Style::Icon, 0x8CC152, 0xFFFFFF, "全部下载"},
        {"allHasDownloadBtn", 80, 30, Style::Icon, 0xDDDDDD, 0x8A8A8A, "已下载"},
        // The playing page's progress bars (seconds bar and fraction slider) and the lyric swipe guide.
        {"p_progress_bg", 40, 9, Style::Pill, 0x5A5A5A, 0x5A5A5A, ""},
        {"p_progress_cached", 40, 8, Style::Pill, 0x9A9A9A, 0x9A9A9A, ""},
        {"p_progress_played", 40, 8, Style::Pill, 0xFF8A00, 0xFF8A00, ""},
        {"p_progress_slider", 27, 17, Style::Dot, 0xFFFFFF, 0xFFFFFF, ""},
        {"Bug", 24, 24, Style::Dot, 0xFF8A00, 0xFF8A00, ""},
        {"SliderBarCache", 320, 21, Style::Panel, 0xBBBBBB, 0xBBBBBB, ""},
        {"SliderBarBack", 320, 21, Style::Panel, 0x8CC152, 0x8CC152, ""},
        {"lrcguidebg", 105, 17, Style::Panel, 0x3A3A3A, 0x3A3A3A, ""},
        {"lrcguidearrow", 12, 12, Style::Icon, 0x3A3A3A, 0xFFFFFF, "←"},
        // The birthday page (its top picture, the picker's ground and middle band) and the age chooser (its
        // close button, the current plan's tick and the icon shown before a plan's own).
        {"age_confirm_top_view", 320, 145, Style::Card, 0xCFE8B8, 0x7DB35A, "宝宝几岁啦？"},
        {"age_confrim_picker_bg_view", 300, 153, Style::Panel, 0x3B4048, 0x3B4048, ""},
        {"picker_select", 98, 40, Style::Frame, 0xFFFFFF, 0x8CC152, ""},
        {"nav_back_downward", 50, 28, Style::Icon, 0x8CC152, 0xFFFFFF, "∨"},
        {"ageSelected", 31, 31, Style::Bubble, 0x8CC152, 0xFFFFFF, "✓"},
        {"ageSelectDefault", 40, 40, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        // The album story list: its bar, the title strip and buttons over the album picture, the batch row's
        // icons and the default album pictures.
        {"default_back", 30, 30, Style::Bubble, 0x2F2D2D, 0xFFFFFF, "‹"},
        {"collection_title_bg", 320, 65, Style::Panel, 0x4A4540, 0x4A4540, ""},
        {"collection_play_btn", 50, 50, Style::Bubble, 0x8CC152, 0xFFFFFF, "▶"},
        {"all_download_icon", 20, 20, Style::Icon, 0x8CC152, 0xFFFFFF, "↓"},
        {"collect_list_icon", 20, 20, Style::Icon, 0xF06C8C, 0xFFFFFF, "+"},
        {"default_albumPic", 320, 152, Style::Placeholder, 0xEFEBE4, 0xB9B4AA, ""},
        {"albumDefalutPic", 320, 152, Style::Card, 0xF3C77A, 0x9D815F, "专辑"},
        // The normal playing screen: control bar, play states, function bar, sleep bubble, mode button.
        {"p_control_bg", 320, 120, Style::Panel, 0xF4F0EF, 0xF4F0EF, ""},
        // The big play button's ground: its disc keeps 8 points clear of the button's edges, so that a button
        // laid at a window's foot is not cut by it.
        {"p_play_bg", 104, 100, Style::BubbleInset, 0x8CC152, 0xFFFFFF, "", 8},
        {"p_paused", 42, 42, Style::Icon, 0x5AA517, 0xFFFFFF, "▶"},
        {"p_playing", 42, 42, Style::Icon, 0x5AA517, 0xFFFFFF, "❚❚"},
        {"p_loading", 42, 42, Style::Ring, 0x5AA517, 0xFFFFFF, ""},
        {"p_previous", 50, 50, Style::Icon, 0x8CC152, 0xFFFFFF, "◀◀"},
        {"p_next", 50, 50, Style::Icon, 0x8CC152, 0xFFFFFF, "▶▶"},
        {"p_mode_list_cycle", 33, 33, Style::Icon, 0x3A3A3A, 0xFFFFFF, "列"},
        {"p_mode_single_cycle", 33, 33, Style::Icon, 0x3A3A3A, 0xFFFFFF, "单"},
        {"p_alarm", 33, 33, Style::Icon, 0x3A3A3A, 0xFFFFFF, "定"},
        {"p_favorite", 33, 33, Style::Icon, 0x3A3A3A, 0xFFFFFF, "♡"},
        {"p_favorited", 33, 33, Style::Icon, 0x3A3A3A, 0xF06C8C, "♥"},
        {"p_download_button", 33, 33, Style::Icon, 0x3A3A3A, 0xFFFFFF, "↓"},
        {"p_alarm_bg", 40, 21, Style::PanelDown, 0xFFFFFF, 0xFFFFFF, ""},
        {"p_playback_mode_bg", 72, 29, Style::Pill, 0x5AA517, 0x5AA517, ""},
        // The category tab's tile and "new" mark, the category screen's strip title and the frames of its
        // story columns and album rows (open in the middle: the picture shows through).
        {"category_default", 92, 92, Style::Placeholder, 0x7F7B74, 0xB9B4AA, ""},
        {"myPage_new", 28, 15, Style::Icon, 0xF0583C, 0xFFFFFF, "new"},
        {"one_category_recommend_title_flag", 68, 20, Style::Icon, 0xF7B51E, 0xFFFFFF, "推荐"},
        {"cell_single_video", 77, 67, Style::Frame, 0xFFFFFF, 0xF7B51E, ""},
        {"cell_disk_bg", 60, 51, Style::Frame, 0xFFFFFF, 0xD9D4C7, ""},
        {"cell_video_album", 65, 58, Style::Frame, 0xFFFFFF, 0xF7B51E, ""},
        // The radio list's row icon and live radio icon; the radio playing screen's background (stretched),
        // equaliser strip, sleep button and sleep badge.
        {"radio_listIcon", 34, 34, Style::Icon, 0x55B0F8, 0xFFFFFF, "台"},
        {"radio_radio", 65, 65, Style::Bubble, 0x55B0F8, 0xFFFFFF, "直播"},
        {"p_radio_bg", 320, 480, Style::Panel, 0xF3EFE6, 0xF3EFE6, ""},
        {"p_radio_melody", 310, 98, Style::Panel, 0x4A4540, 0x4A4540, ""},
        {"p_radio_alarm", 50, 50, Style::Icon, 0x3A3A3A, 0xFFFFFF, "定"},
        {"p_alarm_radio_bg", 40, 21, Style::PanelDown, 0xF0583C, 0xF0583C, ""},
        // The live radio: its ground (stretched), the character holding the controls, the picture board's
        // frame (its pictures are drawn by MWStreamingRadioHelper), the play/pause buttons and
        // the turning loader, the blinking eyes, the three sound waves and the column button; the column
        // picker's panel (stretched), its close button and the listening mark of the column on air.
        {"background_img_circle", 10, 10, Style::Panel, 0xFBE7C6, 0xFBE7C6, ""},
        {"radio_avatar_bg", 320, 242, Style::Character, 0xFBE7C6, 0xF29A2E, ""},
        {"radio_board_mask", 281, 246, Style::Board, 0xFFFFFF, 0x8A5A2B, ""},
        // The live radio's listener mark before the count, and the character the programme pictures
        // (loading, error, nothing on air) draw beside their texts.
        {"radio_listenPerson", 16, 12, Style::Icon, 0x9E5622, 0xFFFFFF, "听"},
        {"default_what", 298, 194, Style::Face, 0xF7F5F1, 0xF29A2E, ""},
        // The radio's button shows "radio_play" while the radio plays and "radio_pause" while it rests: each
        // picture names what a tap does then.
        {"radio_play_nor", 45, 41, Style::Icon, 0xF29A2E, 0xFFFFFF, "暂停"},
        {"radio_play_sel", 45, 41, Style::Icon, 0xC97A1E, 0xFFFFFF, "暂停"},
        {"radio_pause_nor", 45, 41, Style::Icon, 0xF29A2E, 0xFFFFFF, "播放"},
        {"radio_pause_sel", 45, 41, Style::Icon, 0xC97A1E, 0xFFFFFF, "播放"},
        {"radio_loading", 25, 25, Style::Ring, 0xFFFFFF, 0xF29A2E, ""},
        {"radio_eyes_02", 117, 63, Style::Pill, 0x3A3A3A, 0x3A3A3A, ""},
        {"radio_eyes_03", 117, 63, Style::Clear, 0, 0, ""},
        // The radio's sound waves, cycling while the radio is shown: one, two, then three arcs.
        {"radio_wave_01", 33, 26, Style::Waves, 0xF29A2E, 0xF29A2E, ")"},
        {"radio_wave_02", 33, 26, Style::Waves, 0xF29A2E, 0xF29A2E, "))"},
        {"radio_wave_03", 33, 26, Style::Waves, 0xF29A2E, 0xF29A2E, ")))"},
        {"lanmudan", 81, 58, Style::IconRaised, 0x5DAA4A, 0xFFFFFF, "栏目单", 17},
        {"lanmudan_select", 81, 58, Style::IconRaised, 0x3F7F30, 0xFFFFFF, "栏目单", 17},
        {"new_radio_background", 320, 380, Style::PanelHead, 0xE6F3FE, 0x2F7FC0, ""},
        {"shouqi", 43, 25, Style::Icon, 0x2F8FCF, 0xFFFFFF, "收起"},
        {"comumn_listen", 27, 27, Style::Icon, 0xF0583C, 0xFFFFFF, "听"},
        // Settings: the switch of a switch row (off and on), the arrow of a row that opens a page, the new
        // version and new entry marks, the feedback bubbles (stretched, caps 20 and 25), the recommended
        // apps' picture before an icon loads.
        {"more_wifi_only_switch_off", 58, 58, Style::SwitchOff, 0xC9C6BF, 0xFFFFFF, ""},
        {"more_wifi_only_switch_on", 58, 58, Style::SwitchOn, 0x5DAA4A, 0xFFFFFF, ""},
        {"myPage_disclosure", 15, 20, Style::Chevron, 0, 0xB9B4AA, ""},
        // The profile form's save button.
        {"myPage_local_done_btn", 50, 28, Style::Icon, 0x8CC152, 0xFFFFFF, "完成"},
        {"new_Version_flag", 35, 15, Style::Icon, 0xF0583C, 0xFFFFFF, "NEW"},
        {"new_homePage", 42, 16, Style::Icon, 0xF0583C, 0xFFFFFF, "新"},
        {"fb_dev_reply", 50, 50, Style::Panel, 0xFFFFFF, 0xFFFFFF, ""},
        {"fb_user_reply", 50, 50, Style::Panel, 0xCDEBB8, 0xCDEBB8, ""},
        {"softWareDefaultIcon", 60, 60, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        // The application's icon (the WeChat share thumbnail when a share has no picture of its own).
        {"Icon", 57, 57, Style::Icon, 0x2F8FCF, 0xFFFFFF, "蓝豆"},
        // The recordings page's invitation row: a microphone badge before "点击这里讲个故事".
        {"babyshow_record", 30, 30, Style::Icon, 0x27A0E1, 0xFFFFFF, "录"},
        // The share panel's targets in tag order: WeChat friend, moments, QQ friend, Qzone, Sina Weibo,
        // Tencent Weibo, text message, QR code.
        {"icon_1", 57, 57, Style::Icon, 0x3CB034, 0xFFFFFF, "微信"},
        {"icon_2", 57, 57, Style::Icon, 0x5DAA4A, 0xFFFFFF, "朋友圈"},
        {"icon_3", 57, 57, Style::Icon, 0x2F8FCF, 0xFFFFFF, "QQ"},
        {"icon_4", 57, 57, Style::Icon, 0xF2B33D, 0xFFFFFF, "空间"},
        {"icon_5", 57, 57, Style::Icon, 0xE0483C, 0xFFFFFF, "微博"},
        {"icon_6", 57, 57, Style::Icon, 0x3F7FB0, 0xFFFFFF, "腾讯"},
        {"icon_7", 57, 57, Style::Icon, 0x7DB35A, 0xFFFFFF, "短信"},
        {"icon_8", 57, 57, Style::Icon, 0x555555, 0xFFFFFF, "二维码"},
        // The contest zone: an activity's picture before it loads, its hot mark, the contest row's banner
        // default, the row's sound button (ground, play mark, the still and turning wave frames).
        {"activity_zone_cell_default", 293, 117, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"az_hot_icon", 34, 34, Style::Icon, 0xF0583C, 0xFFFFFF, "热"},
        {"match_default_bg", 320, 130, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"match_audio_btn_bg", 62, 22, Style::Pill, 0xFFFFFF, 0x5E9A2C, ""},
        {"match_audio_btn_play", 16, 16, Style::Icon, 0x5E9A2C, 0xFFFFFF, "▶"},
        {"match_audio_wave_bg", 16, 16, Style::Dot, 0xFFFFFF, 0xFFFFFF, ""},
        {"match_audio_wave", 16, 16, Style::Ring, 0xFFFFFF, 0xFFFFFF, ""},
        {"match_audio_wave1", 16, 16, Style::Dot, 0xFFFFFF, 0xFFFFFF, ""},
        {"match_audio_wave2", 16, 16, Style::Ring, 0xFFFFFF, 0xFFFFFF, ""},
        {"match_audio_wave3", 16, 16, Style::Bubble, 0x8CC152, 0xFFFFFF, ""},
        // The contest's rank page: the introduction's ground (stretched) and arrow, the join button while
        // the contest runs and after it ended, and the recording page's join button.
        {"detail_bg_view", 320, 60, Style::Panel, 0xFFFFFF, 0xFFFFFF, ""},
        {"detail_btn", 10, 16, Style::Chevron, 0, 0xB9B4AA, ""},
        {"recordButton", 200, 40, Style::Icon, 0xF0583C, 0xFFFFFF, "我要参赛"},
        {"match_end_view", 200, 40, Style::Icon, 0xDDDDDD, 0x8A8A8A, "比赛已结束"},
        {"record_join_match", 80, 32, Style::Icon, 0xF29A2E, 0xFFFFFF, "参赛"},
        // The screen after saving a recording: the saved mark, the share and upload buttons' icons and the
        // contest heading's icon.
        {"record_save_success", 28, 28, Style::Icon, 0x8CC152, 0xFFFFFF, "✓"},
        {"new_record_share", 24, 24, Style::Icon, 0x38A7E3, 0xFFFFFF, "↗"},
        {"record_upload", 24, 24, Style::Icon, 0xF29A2E, 0xFFFFFF, "↑"},
        {"record_compete", 20, 20, Style::Icon, 0xF0583C, 0xFFFFFF, "赛"},
        // The contest's tiles: the pictures before a work loads and of an empty place (the big top tile,
        // the small ones), the rank medals, the shades under the tile's texts, the like mark, the home
        // row's more button.
        {"gv_tower_top_cell_default", 210, 210, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"gv_tower_common_cell_default", 104, 104, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"gv_rank_cell_default", 104, 104, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"gv_tower_top_cell_none0", 210, 210, Style::Card, 0xFCE9C8, 0xF29A2E, "虚位以待"},
        {"gv_tower_top_cell_none1", 104, 104, Style::Card, 0xD8F0D0, 0x5DAA4A, "等你来"},
        {"gv_tower_top_cell_none2", 104, 104, Style::Card, 0xCDEBF2, 0x2C9AB4, "等你来"},
        {"gv_tower_common_cell_none0", 104, 104, Style::Card, 0xE3DDF5, 0x7A62C2, "等你来"},
        {"gv_tower_common_cell_none1", 104, 104, Style::Card, 0xF7D9DF, 0xD9577A, "等你来"},
        {"gv_rank1", 27, 34, Style::Icon, 0xF2B33D, 0xFFFFFF, "1"},
        {"gv_rank2", 27, 34, Style::Icon, 0xB9B9B9, 0xFFFFFF, "2"},
        {"gv_rank3", 27, 34, Style::Icon, 0xC98A4B, 0xFFFFFF, "3"},
        {"gv_bottom_shadow", 104, 40, Style::Panel, 0x3A3A3A, 0x3A3A3A, ""},
        {"gv_top_shadow", 104, 20, Style::Panel, 0x3A3A3A, 0x3A3A3A, ""},
        {"gv_zan", 13, 13, Style::Icon, 0xF06C8C, 0xFFFFFF, "♥"},
        {"babyshow_homecell_more", 60, 34, Style::Icon, 0xF7F5F1, 0x9D815F, "更多"},
        // A contest work's playing page: the bottom bar and the comment box (both stretched), the join
        // button, the social bar's separator, the author's place mark, report button and default avatar.
        {"babyShow_Bottom", 320, 49, Style::Panel, 0xF7F5F1, 0xF7F5F1, ""},
        {"commentBox", 320, 60, Style::Panel, 0xF7F5F1, 0xF7F5F1, ""},
        {"newRecordPlay_join4.3", 150, 39, Style::Icon, 0xF0583C, 0xFFFFFF, "我也要参加"},
        {"babyPlaySeparationLine", 1, 20, Style::Panel, 0xD9D4C7, 0xD9D4C7, ""},
        // A recording's comment page: the bar over the tab bar and its post button (the title is the
        // button's own).
        {"newRecordPlay_bottomView", 320, 65, Style::PanelHead, 0xF7F5F1, 0xF7F5F1, ""},
        {"postComment", 145, 60, Style::Pill, 0xF0583C, 0xF0583C, ""},
        // The entry page's counter bar: listens, shares, praises and comments, each plain and in its done
        // state
        // (the entry listened to, shared, praised or commented by the user).
        {"babyPlayListen", 20, 20, Style::Glyph, 0, 0x8A857B, "♫", 15},
        {"babyPlayListened", 20, 20, Style::Disc, 0x55B0F8, 0xFFFFFF, "♫", 13},
        {"babyPlayShare", 20, 20, Style::Glyph, 0, 0x8A857B, "↗", 15},
        {"babyPlayShared", 20, 20, Style::Disc, 0x8CC152, 0xFFFFFF, "↗", 13},
        {"babyPlayPraise", 20, 20, Style::Glyph, 0, 0x8A857B, "♡", 16},
        {"babyPlayPraised", 20, 20, Style::Disc, 0xF04B3C, 0xFFFFFF, "♥", 13},
        {"babyPlayComment", 20, 20, Style::Glyph, 0, 0x8A857B, "评", 13},
        {"babyPlayCommented", 20, 20, Style::Disc, 0xF7B51E, 0xFFFFFF, "评", 11},
        {"newRecordPlay_dis", 14, 14, Style::Icon, 0x27A0E1, 0xFFFFFF, "距"},
        {"newRecordPlay_report", 32, 32, Style::Icon, 0xF7F5F1, 0xF0583C, "举报"},
        {"userDefaultPic", 56, 56, Style::Avatar, 0xBFDDF2, 0x3F7FB0, ""},
        // The personal pages: the header's ground (stretched) and arrow, the work rows' clock mark, time
        // line and menu button, the login view's ground (stretched), arrow and default avatar.
        {"baby_show_headerbg", 320, 120, Style::Panel, 0xCFE8B8, 0xCFE8B8, ""},
        {"babyshow_arrow", 14, 17, Style::Chevron, 0, 0xB9B4AA, ""},
        {"babyshow_cell_time", 10, 10, Style::Ring, 0xFFFFFF, 0xB9B4AA, ""},
        {"mystory_vertical_line", 2, 73, Style::Panel, 0xD9D4C7, 0xD9D4C7, ""},
        // The own baby-show page's time line, stretched to the row.
        {"gv_rank_under_line", 2, 10, Style::Panel, 0xD9D4C7, 0xD9D4C7, ""},
        {"mystory_more_btn", 44, 44, Style::Icon, 0xF7F5F1, 0x9D815F, "⋯"},
        {"myPage_loginView_bg", 320, 113, Style::Panel, 0x8CC152, 0x8CC152, ""},
        {"myPage_loginView_disclosure", 8, 14, Style::Chevron, 0, 0xFFFFFF, ""},
        {"personal_headIcon_default", 60, 60, Style::Avatar, 0xBFDDF2, 0x3F7FB0, ""},
        // The photo wall: the add button, the big photo's close and edit buttons, the cover mark on a
        // thumbnail and on the big photo, the refused photo's frame and mark, the empty wall's note.
        {"baby_show_wall", 64, 64, Style::Icon, 0xFFFFFF, 0x27A0E1, "+"},
        {"bigphoto_close", 60, 35, Style::Icon, 0x3A3A3A, 0xFFFFFF, "关闭"},
        {"bigphoto_edit", 60, 35, Style::Icon, 0x3A3A3A, 0xFFFFFF, "编辑"},
        {"pw_default_flag", 33, 33, Style::Icon, 0xF29A2E, 0xFFFFFF, "封面"},
        {"pw_image_default", 80, 80, Style::Icon, 0xF29A2E, 0xFFFFFF, "封面"},
        {"pw_icon_inlegal", 68, 68, Style::Frame, 0xFFFFFF, 0xF0583C, ""},
        {"pw_image_inlegal", 80, 80, Style::Icon, 0xF0583C, 0xFFFFFF, "违规"},
        {"pw_empty", 150, 32, Style::Icon, 0xF7F5F1, 0xB9B4AA, "还没有照片"},
        // A photo whose file has not come yet, on a thumbnail and on the big photo.
        {"pw_default_image", 64, 64, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        // The music chooser's plain and chosen buttons for a music without a numbered picture.
        {"bg_music", 55, 55, Style::Bubble, 0xB9B4AA, 0xFFFFFF, "♪"},
        {"bg_music_selected", 55, 55, Style::Bubble, 0xF7B51E, 0xFFFFFF, "♪"},
        // The companion's playing bar: previous and next, the play states, the loading ring (still and
        // turning), the settings and scene buttons (normal and pressed), the new scene mark; the suit
        // chooser's tick; the help page, drawn for the tall screen.
        {"p_mm_previous", 32, 32, Style::Icon, 0x8CC152, 0xFFFFFF, "◀◀"},
        {"p_mm_next", 32, 32, Style::Icon, 0x8CC152, 0xFFFFFF, "▶▶"},
        {"p_mm_paused", 22, 22, Style::Icon, 0x8CC152, 0xFFFFFF, "▶"},
        {"p_mm_playing", 22, 22, Style::Icon, 0x8CC152, 0xFFFFFF, "❚❚"},
        {"p_mm_notloading", 40, 40, Style::Frame, 0xFFFFFF, 0x8CC152, ""},
        {"p_mm_loading", 40, 40, Style::Ring, 0xFFFFFF, 0x8CC152, ""},
        {"zire_setting", 44, 54, Style::Icon, 0x4E9A12, 0xFFFFFF, "设置", 14},
        {"zire_setting_highlight", 44, 54, Style::Icon, 0x3A7A0A, 0xFFFFFF, "设置", 14},
        {"zire_switch_background", 80, 54, Style::Icon, 0x4E9A12, 0xFFFFFF, "换场景", 16},
        {"zire_switch_background_highlight", 80, 54, Style::Icon, 0x3A7A0A, 0xFFFFFF, "换场景", 16},
        {"skin_update_new", 9, 10, Style::Dot, 0xFFFFFF, 0xF0583C, ""},
        {"zire_switch_icon_selected", 17, 17, Style::Bubble, 0x8CC152, 0xFFFFFF, "✓"},
        // The scene list's download and update buttons (normal and pressed) and its progress bar's track
        // and fill (stretched, caps 10 and 3).
        {"skin_download_normal", 51, 29, Style::Icon, 0x8CC152, 0xFFFFFF, "下载"},
        {"skin_download_press", 51, 29, Style::Icon, 0x6FA23F, 0xFFFFFF, "下载"},
        {"skin_update_normal", 51, 29, Style::Icon, 0xF29A2E, 0xFFFFFF, "更新"},
        {"skin_update_press", 51, 29, Style::Icon, 0xC97A1E, 0xFFFFFF, "更新"},
        {"skin_progress_bar_bg", 21, 7, Style::Pill, 0xFFFFFF, 0xDDDDDD, ""},
        {"skin_progress_bar_fill", 21, 7, Style::Pill, 0xFFFFFF, 0x8CC152, ""},
        // The sleep-timer panel of the companion: its close button and the choice buttons.
        {"zirudazi_alarm_close", 38, 38, Style::Bubble, 0xFFFFFF, 0x8A8A8A, "×"},
        {"zirudazi_alarm_normal", 20, 20, Style::Bubble, 0xFFFFFF, 0xB9B4AA, ""},
        {"zirudazi_alarm_selected", 20, 20, Style::Bubble, 0x8CC152, 0xFFFFFF, ""},
        // The older single companion figure at rest, drawn for the tall screen (shorter screens show its
        // lower
        // part).
        {"zirudazi_normal", 320, 568, Style::Face, 0xE8F4D9, 0x8CC152, ""},
        // The riddle player: its ground (stretched), the previous and next buttons, the play button's
        // states and its turning ring, the guide figure (eyes open, closed, and pressed).
        {"riddle_backgroud", 320, 480, Style::Panel, 0xFBE7C6, 0xFBE7C6, ""},
        {"riddle_prevbutton", 96, 51, Style::Icon, 0xF29A2E, 0xFFFFFF, "上一题"},
        {"riddle_nextbutton", 96, 50, Style::Icon, 0xF29A2E, 0xFFFFFF, "下一题"},
        {"riddleLoading", 96, 50, Style::Icon, 0xF29A2E, 0xFFFFFF, "加载中"},
        {"riddle_play", 96, 50, Style::Icon, 0xF29A2E, 0xFFFFFF, "▶"},
        {"riddle_pause", 96, 50, Style::Icon, 0xF29A2E, 0xFFFFFF, "❚❚"},
        {"riddle_loading", 96, 50, Style::Ring, 0xFFFFFF, 0xFFFFFF, ""},
        {"riddleMMNormal", 90, 120, Style::Smile, 0xFFFFFF, 0xF29A2E, ""},
        {"riddleMMeyeClosed", 90, 120, Style::Smile, 0xFFFFFF, 0xE0A030, ""},
        {"riddleMMPresseyeClosed_1", 90, 120, Style::Smile, 0xFFFFFF, 0xD98A22, ""},
        {"riddleMMPresseyeClosed_2", 90, 120, Style::Smile, 0xFFFFFF, 0xC97A1E, ""},
        // A riddle's answer picture: its frame, the right and wrong marks, the wrong answer's lantern and the
        // right answer's turning lantern frames.
        {"photoframe", 150, 150, Style::Frame, 0xFFFFFF, 0x9D815F, ""},
        {"riddle_correct", 47, 47, Style::Bubble, 0x8CC152, 0xFFFFFF, "✓"},
        {"riddle_error", 47, 47, Style::Bubble, 0xF0583C, 0xFFFFFF, "×"},
        {"lentern", 150, 150, Style::Frame, 0xFFFFFF, 0xE0483C, ""},
        {"lentern1", 150, 150, Style::Frame, 0xFFFFFF, 0xE0483C, ""},
        {"lentern2", 150, 150, Style::Frame, 0xFFFFFF, 0xF0583C, ""},
        {"lentern3", 150, 150, Style::Frame, 0xFFFFFF, 0xF29A2E, ""},
        {"lentern4", 150, 150, Style::Frame, 0xFFFFFF, 0xF2B33D, ""},
        {"lentern5", 150, 150, Style::Frame, 0xFFFFFF, 0xF29A2E, ""},
        {"lentern6", 150, 150, Style::Frame, 0xFFFFFF, 0xF0583C, ""},
        {"lentern7", 150, 150, Style::Frame, 0xFFFFFF, 0xE0483C, ""},
        // The home tab's bar: the title logo, the search button (also the search bar's magnifier) and the
        // recently played button; the banner carousel's picture before a banner loads, an entry tile's
        // default picture and its new mark.
        {"homepage_title_logo", 117, 38, Style::Glyph, 0, 0x6FA23F, "蓝豆豆呀", 24},
        {"searchIcon", 27, 27, Style::Magnifier, 0, 0x8CC152, ""},
        {"home_recently_play_btn", 31, 31, Style::Clock, 0xFFFFFF, 0x8CC152, ""},
        {"banner_default", 320, 130, Style::Card, 0xCDEBF2, 0x2C9AB4, "蓝豆豆呀"},
        {"homepage_default", 151, 96, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"home_new", 20, 12, Style::Badge, 0xF0583C, 0xFFFFFF, "new", 8},
        // Discovery: the newest stories' video album default and "new" mark, the search history row's
        // clock, the rank title's drop-down arrow (on the coloured bar) and the rank digits: dark digits,
        // and white ones on a gold, silver and bronze ground for the first three places.
        {"cell_onevideo_default", 50, 50, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"latestNew_icon", 30, 16, Style::Badge, 0xF0583C, 0xFFFFFF, "最新", 10},
        {"search_history_icon", 20, 20, Style::Clock, 0xFFFFFF, 0xB9B4AA, ""},
        {"arrow_down", 25, 25, Style::ChevronDown, 0, 0xFFFFFF, ""},
        {"ranklist_0", 17, 25, Style::Glyph, 0, 0x9D815F, "0", 20},
        {"ranklist_1", 17, 25, Style::Glyph, 0, 0x9D815F, "1", 20},
        {"ranklist_2", 17, 25, Style::Glyph, 0, 0x9D815F, "2", 20},
        {"ranklist_3", 17, 25, Style::Glyph, 0, 0x9D815F, "3", 20},
        {"ranklist_4", 17, 25, Style::Glyph, 0, 0x9D815F, "4", 20},
        {"ranklist_5", 17, 25, Style::Glyph, 0, 0x9D815F, "5", 20},
        {"ranklist_6", 17, 25, Style::Glyph, 0, 0x9D815F, "6", 20},
        {"ranklist_7", 17, 25, Style::Glyph, 0, 0x9D815F, "7", 20},
        {"ranklist_8", 17, 25, Style::Glyph, 0, 0x9D815F, "8", 20},
        {"ranklist_9", 17, 25, Style::Glyph, 0, 0x9D815F, "9", 20},
        {"ranklist_white_1", 17, 25, Style::Badge, 0xE0A21E, 0xFFFFFF, "1", 17},
        {"ranklist_white_2", 17, 25, Style::Badge, 0x9A9A9A, 0xFFFFFF, "2", 17},
        {"ranklist_white_3", 17, 25, Style::Badge, 0xB87333, 0xFFFFFF, "3", 17},
        // The category screen's advertising banner close button.
        {"GDT_bannerClose", 26, 26, Style::Disc, 0x5D5D5D, 0xFFFFFF, "×", 16},
        // The My tab's row icons (28 by 28 on the white row cards).
        {"myPage_record_icon", 28, 28, Style::Icon, 0xF0583C, 0xFFFFFF, "录"},
        {"myPage_audio_icon", 28, 28, Style::Icon, 0x6CBC45, 0xFFFFFF, "音"},
        {"myPage_vedio_icon", 28, 28, Style::Icon, 0x2C9AB4, 0xFFFFFF, "视"},
        {"myPage_history_icon", 28, 28, Style::Icon, 0xF29A2E, 0xFFFFFF, "近"},
        {"myPage_setting_icon", 28, 28, Style::Icon, 0x8A8A8A, 0xFFFFFF, "设"},
        // The baby-show tab's three big buttons: record a story, the contests, my baby-show page.
        {"babyshow_play", 150, 120, Style::Card, 0xD8F0D0, 0x5DAA4A, "讲故事", 22},
        {"babyshow_match", 150, 57, Style::Icon, 0xF29A2E, 0xFFFFFF, "参加比赛", 18},
        {"babyshow_myself", 150, 57, Style::Icon, 0x27A0E1, 0xFFFFFF, "我的宝贝秀", 18},
        // A work row's counters on the personal pages: praise, listens, shares, comments (14 by 14).
        {"babyshow_praise", 14, 14, Style::Glyph, 0, 0xF06C8C, "♥", 12},
        {"babyshow_listen", 14, 14, Style::Glyph, 0, 0x27A0E1, "♪", 12},
        {"babyshow_share", 14, 14, Style::Glyph, 0, 0xF29A2E, "↗", 12},
        {"babyshow_comment", 14, 14, Style::Speech, 0, 0x8CC152, ""},
        // A contest work's author: the gender marks; the empty place of a contest tile; the reference
        // recording's button (the ring behind it, still and turning, and the play and pause marks); the
        // contest chooser's panel edges.
        {"newRecordPlay_boy", 14, 14, Style::Disc, 0x55B0F8, 0xFFFFFF, "♂", 11},
        {"newRecordPlay_girl", 14, 14, Style::Disc, 0xF06C8C, 0xFFFFFF, "♀", 11},
        {"newRecordPlay_unknow", 14, 14, Style::Disc, 0xB9B4AA, 0xFFFFFF, "?", 11},
        {"waitingforyou_bg_view", 210, 210, Style::Card, 0xE3DDF5, 0x7A62C2, "等你来"},
        {"reference_audio_finish_loding_btn", 40, 40, Style::Bubble, 0xFFFFFF, 0x8CC152, ""},
        {"reference_audio_loading_btn", 40, 40, Style::Ring, 0xFFFFFF, 0x8CC152, ""},
        {"reference_audio_play_btn", 40, 40, Style::Glyph, 0, 0x8CC152, "▶", 16},
        {"reference_audio_pause_btn", 40, 40, Style::Glyph, 0, 0x8CC152, "❚❚", 14},
        {"poplistBorder_top", 280, 10, Style::Panel, 0xF7B51E, 0xF7B51E, ""},
        {"poplistBorder_bottom", 280, 10, Style::Panel, 0xF7B51E, 0xF7B51E, ""},
        {"poplistBorder_left", 10, 100, Style::Panel, 0xF7B51E, 0xF7B51E, ""},
        {"poplistBorder_right", 10, 100, Style::Panel, 0xF7B51E, 0xF7B51E, ""},
        // The Weibo share form's follow box (ticked, empty) and the Weibo activity card with its buttons.
        {"CheckboxDone", 74, 30, Style::CheckOn, 0xFFFFFF, 0x8CC152, "关注"},
        {"CheckboxNone", 74, 30, Style::CheckOff, 0xFFFFFF, 0xB9B4AA, "关注"},
        {"weiboActBg", 368, 171, Style::Card, 0xF7D9DF, 0xD9577A, "微博活动"},
        {"weiboActClose", 93, 33, Style::Icon, 0xB9B4AA, 0xFFFFFF, "关闭"},
        {"weiboToAct", 93, 33, Style::Icon, 0xF29A2E, 0xFFFFFF, "去看看"},
        // The message centre: the sign-in button of the signed-out page, the story and system avatars.
        {"activity_loginBtn", 90, 30, Style::Icon, 0x2F8FCF, 0xFFFFFF, "登录"},
        {"story_cell_default", 50, 50, Style::Placeholder, 0xEDEBE6, 0xB9B4AA, ""},
        {"message_center_system", 50, 50, Style::Bubble, 0x27A0E1, 0xFFFFFF, "系统"},
        // The in-app browser's tool bar: back, forward (normal and disabled) and reload.
        {"webtoolbar_previous_normal43", 80, 49, Style::Glyph, 0, 0x5D5D5D, "◀", 18},
        {"webtoolbar_previous_disabled43", 80, 49, Style::Glyph, 0, 0xC8C8C8, "◀", 18},
        {"webtoolbar_next_normal43", 80, 49, Style::Glyph, 0, 0x5D5D5D, "▶", 18},
        {"webtoolbar_next_disabled43", 80, 49, Style::Glyph, 0, 0xC8C8C8, "▶", 18},
        {"webtoolbar_refresh43", 80, 49, Style::Glyph, 0, 0x5D5D5D, "↻", 22},
        // The eye-care rows: the preset's choice (chosen, not chosen) and the number field's ground. The
        // screen names them with their scale suffix ("eyeCare_selected@2x.png").
        {"eyeCare_selected", 20, 20, Style::Bubble, 0x8CC152, 0xFFFFFF, "✓", 12},
        {"eyeCare_unSelect", 20, 20, Style::Bubble, 0xFFFFFF, 0xB9B4AA, ""},
        {"eyeCare_count_bg", 70, 24, Style::Frame, 0xFFFFFF, 0xC9C6BF, ""},
        // The scene list: the scene icon's mask frame, its new mark and download-finished tick, the bar's
        // scene manager button (normal and pressed).
        {"iconMask", 55, 55, Style::Frame, 0xFFFFFF, 0xE3DFD6, ""},
        {"newFlag", 22, 21, Style::Badge, 0xF0583C, 0xFFFFFF, "new", 8},
        {"skin_download_finish", 21, 14, Style::Glyph, 0, 0x8CC152, "✓", 13},
        {"skin_setting", 27, 27, Style::Disc, 0x8CC152, 0xFFFFFF, "⚙", 18},
        {"skin_setting_press", 27, 27, Style::Disc, 0x6FA23F, 0xFFFFFF, "⚙", 18},
        // The companion's sleep-time wheels: their grounds and the shadows over their rows; a riddle
        // answer's picture before it loads.
        {"picker_left_bg", 122, 107, Style::Panel, 0xFFFFFF, 0xFFFFFF, ""},
        {"picker_right_bg", 122, 107, Style::Panel, 0xFFFFFF, 0xFFFFFF, ""},
        {"picker_left_shadow", 122, 107, Style::Shade, 0, 0x8A8A8A, ""},
        {"picker_right_shadow", 122, 107, Style::Shade, 0, 0x8A8A8A, ""},
        {"riddle_default", 150, 150, Style::Placeholder, 0xFBE7C6, 0xD9A860, ""},
        // The companion playing screen's help, over the screen until tapped: the controls named where they
        // lie (a 3.5-inch screen shows the lower 480 points).
        {"zire_help", 320, 568, Style::Help, 0x000000, 0x8CC152, "使用帮助"},
        // The legacy story rows' playing mark, and the rank-category chooser: its pop-over ground (arrow on
        // the
        // top edge) and the underline of a row, plain and selected.
        {"Story_playing_mark", 18, 18, Style::Bubble, 0xF29A2E, 0xFFFFFF, "▶", 8},
        {"ranklist_menu_background", 191, 188, Style::PanelUp, 0x4A3B2E, 0x4A3B2E, ""},
        {"ranklist_menu_underline", 151, 3, Style::Pill, 0xFFFFFF, 0xE8E2D6, ""},
        {"ranklist_menu_underline_selected", 151, 3, Style::Pill, 0xFFFFFF, 0xFAB84C, ""},
    };
    return list;
}

} // namespace imagegen
