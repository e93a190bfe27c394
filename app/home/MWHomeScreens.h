#pragma once
// The router's makers for the screens that links and home entries open and that already exist outside
// the home tab: the in-app web page, the course list and the live radio. Registered once at start-up;
// the screens of the discovery, category and album owners are registered by those owners. Also hands the
// home request the way to start the age-plan request.
// Main thread.
class MWHomeScreens {
public:
    MWHomeScreens() = delete;
    static void registerScreens();
};
