#pragma once
// The router's makers for the discovery screens: newest albums, rank lists, collections, one collection and
// search. Registered once at start-up (main thread).
class MWDiscoverScreens {
public:
    MWDiscoverScreens() = delete;
    static void registerScreens();
};
