#pragma once
// The command mode's settings screens and switches, each reached as a person would:
//
//     open settings           the "My" tab's settings row: the settings root
//     open about              settings root → 关于蓝豆豆呀 → 关于
//     open apps               settings root → 父母必备 (the recommended apps)
//     open feedback           settings root → 意见反馈
//     open reminder           ZiruDazi's rest reminder overlay over the window
//     setting SWITCH on|off   wifionly | video | companion | home:ID; on the settings list shown the
//                             switch is tapped, elsewhere the setting is changed as that tap would
//
// Main thread only, like the command mode.
#include <string>

#include "app/driver/CommandMode.h"

bool isSettingsScreen(const std::string& name);
CommandMode::Reply openSettingsScreen(const std::string& name, const std::string& arg);
CommandMode::Reply changeSetting(const std::string& args);
