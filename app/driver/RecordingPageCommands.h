#pragma once
// The command mode's local recordings page:
//
//     open recordings              the local recordings page ("本地录音"), pushed on the selected tab
//     recordings rename OLD NEW    rename the recording OLD (spaces in NEW are dropped, as the page does);
//                                  waits until the store holds the new name
//     recordings delete NAME       delete the recording NAME as the page's confirmed delete does
//     recordings menu NAME         open the row menu of the recording NAME (its entries follow its state)
//     recordings share NAME [TARGET]
//                                  share the recording NAME as the menu's "分享" does (the share upload
//                                  first when it has no share addresses, waited for); without TARGET the
//                                  share panel stays open, with one of wechat, moments, qq, qzone, sina,
//                                  tencent, sms, qrcode that target is chosen
//     recordings type NAME TEXT    open the rename dialog of NAME, type TEXT into it and print the
//                                  dialog's title and whether "完成" is enabled; the dialog stays open
//
// Main thread only, like the command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

bool isRecordingPageScreen(const std::string& name);
CommandMode::Reply openRecordingPageScreen(const std::string& arg);
CommandMode::Reply recordingsCommand(const std::string& rest, std::ostream& out);
