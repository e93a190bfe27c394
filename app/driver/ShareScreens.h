#pragma once
// The command mode's Weibo shares, driven as a person would:
//
//     share sina STORY        share the story (id) to Sina Weibo as the share panel does: the sign-in page
//                             when not signed in, else the compose form
//     share tencent STORY     the same to Tencent Weibo (the story's audio as music)
//     share approve           approve on the sign-in page (its button); the compose form follows
//     share send              send the compose form ("发送"); waits for the replies and prints the result
//     share cancel            cancel the compose form or the sign-in page
//     open sinalogin          the Sina Weibo sign-in page alone
//
// Against the local content server (the story hosts on the loopback interface) the Weibo services are the
// server's too. Main thread only, like the command mode.
#include <iosfwd>
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply shareCommand(const std::string& args, std::ostream& out);
bool isShareScreen(const std::string& name);
CommandMode::Reply openShareScreen(const std::string& name, const std::string& arg);
