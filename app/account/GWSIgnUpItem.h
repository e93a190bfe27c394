#pragma once
// GWSIgnUpItem: the parameters of one sign-in. Platform 1 (QQ, the only one used) takes the registered
// app id (configuration "sdk.qq.app_id") and the registered callback address (configuration
// "sdk.qq.callback_url", an http address ending in "/"). No app secret is kept: no step of the flow needs
// one, so none is built into the app.
#include <string>

struct GWSIgnUpItem {
    static constexpr const char* kDefaultCallbackURL = "http://www.garrow-mowlo.com/qqlogin/";

    int platform = 0;
    std::string appID;
    std::string callBackURL;
    // Whether the profile form opened after the sign-in closes with an animation when saved.
    bool isAnimation = true;

    void setPlatform(int p);
    void setIsAnimation(bool v) { isAnimation = v; }
};
