#pragma once
// MWSettingCellData: one row of the settings lists, and the owner of the home feature switches.
//
// A row has a title, a code (`url`) whose low four bits are its style, and, for a home feature switch, the
// home entry's id. Styles: 1 switch (row tappable), 2 switch (the row ignores touches), 3 disclosure arrow,
// 4 arrow plus the new-version badge while an update is known.
//
// The home feature switches live in the standard user defaults under "ConfigureSwitchList": a dictionary
// keyed by home entry id whose values hold "ConfigureSwitchStatus" (the user's choice),
// "ConfigureSwitchTitle", "ConfigureSwitchEnum" (the row code) and "ConfigureSwitchSeq" (the position in the
// home list). The home request writes the list; the settings screens change only the status; the home and
// catalogue code asks isSwitchOnWithCategoryId() whether to show an entry.
//
//   auto groups = MWSettingCellData::allCellData();       // four groups, built once per run
//   groups[1][2]->categorySwitchOnOff(false);              // the user turns a home entry off
//   MWSettingCellData::isSwitchOnWithCategoryId("7");      // false from now on
//
// Thread contract: main thread, except the two class operations marked otherwise.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MWSettingCellData {
public:
    // Row codes of the fixed rows and of the codes dispatched without a row.
    enum Code : int64_t {
        kWifiOnly = 1,
        kVideoPlay = 17,
        kEyeCare = 35,
        kLocalCache = 51,
        kSoftWareList = 67,
        kNothing = 83,
        kFiveStar = 99,
        kOfficialWeibo = 115,
        kFeedback = 131,
        kWelcome = 147,
        kUpdateCheck = 164,
        kAbout = 179,
        kInteractive = 193,
    };
    // Styles (the low four bits of the code).
    static constexpr int kStyleSwitch = 1;
    static constexpr int kStyleSwitchUntouchable = 2;
    static constexpr int kStyleArrow = 3;
    static constexpr int kStyleArrowAndBadge = 4;
    static constexpr const char* kSwitchListKey = "ConfigureSwitchList";
    static constexpr int kGroupCount = 4;

    using Ptr = std::shared_ptr<MWSettingCellData>;
    using Group = std::vector<Ptr>;

    MWSettingCellData(std::string text, int64_t url, std::optional<std::string> categoryId)
        : text_(std::move(text)), url_(url), categoryId_(std::move(categoryId)) {}

    static Ptr dataWithText(const std::string& text, int64_t url) {
        return dataWithText(text, url, std::nullopt);
    }
    static Ptr dataWithText(const std::string& text, int64_t url, std::optional<std::string> categoryId) {
        return std::make_shared<MWSettingCellData>(text, url, std::move(categoryId));
    }

    const std::string& text() const { return text_; }
    int64_t url() const { return url_; }
    int style() const { return static_cast<int>(url_ & 0xF); }
    const std::optional<std::string>& categoryId() const { return categoryId_; }

    // Whether the home entry is switched on; no list, no entry or no status counts as on. Any thread.
    static bool isSwitchOnWithCategoryId(const std::string& homeId);
    // A fresh home-switch row code from the process-wide counter: 36881, then 16 more at every call, so
    // each has style 1 and none equals a fixed row's code. Any thread.
    static uint32_t generateSettingCellURL();

    // The four groups of rows, built on first use and then kept for the run (home switches added later
    // appear at the next launch).
    static const std::vector<Group>& allCellData();
    // Group 1 built from the stored switch list now (the two fixed switches, then the home entries by
    // "ConfigureSwitchSeq").
    static Group allCellsOfFirstGroup();
    // Forgets the groups built (tests, between cases).
    static void resetForTesting();

    // Stores the user's choice for this row's home entry and saves the defaults at once. Nothing happens
    // without a list, without a categoryId or when the list has no such entry.
    void categorySwitchOnOff(bool on) const;

private:
    static std::vector<Group> refreshNewCellData();

    std::string text_;
    int64_t url_;
    std::optional<std::string> categoryId_;
};
