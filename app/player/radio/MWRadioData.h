#pragma once
// MWRadioData: one radio of the radio list, and its "new" mark.
//
// Radio types: 1 the story-list radios, 2 the live radio (whose record carries the stream address).
//
// "New" records live in "bookFile.plist" under "<radio id>_radio": {"plistBookUpdateTime": the last seen
// stamp as decimal text, "plistBookShowNew": bool}. makeRadio() reads and updates them in the dictionary it
// is given; the caller reads and writes the file.
//
// Thread contract: plain value object and pure functions; any thread, one owner at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Json.h"

struct SRadio;

class MWRadioData {
public:
    static constexpr int32_t kStoryListRadios = 1;
    static constexpr int32_t kLiveRadio = 2;

    const std::string& radioTitle() const { return radioTitle_; }
    void setRadioTitle(std::string v) { radioTitle_ = std::move(v); }
    const std::string& radioIconURL() const { return radioIconURL_; }
    void setRadioIconURL(std::string v) { radioIconURL_ = std::move(v); }
    const std::string& radioDes() const { return radioDes_; }
    void setRadioDes(std::string v) { radioDes_ = std::move(v); }
    // The radio id as decimal text.
    const std::string& radioID() const { return radioID_; }
    void setRadioID(std::string v) { radioID_ = std::move(v); }
    bool isNew() const { return isNew_; }
    void setIsNew(bool v) { isNew_ = v; }
    const std::string& radioPlayURL() const { return radioPlayURL_; }
    void setRadioPlayURL(std::string v) { radioPlayURL_ = std::move(v); }

    // "<radio id>_radio".
    static std::string newMarkKey(const std::string& radioID) { return radioID + "_radio"; }

    // A radio of a list answer of `type`. For the story-list radios the "new" mark comes from `book` (the
    // dictionary of "bookFile.plist", or null when there is no file): an unchanged stamp keeps the stored
    // mark; otherwise the mark is launchTime < uStamp (compared as signed 32-bit numbers) and, when `book`
    // is a dictionary, its record is replaced. Other types are never new and leave `book` alone.
    static std::shared_ptr<MWRadioData> makeRadio(const SRadio& source, int32_t type, core::Json& book,
                                                  int64_t launchTime);

private:
    std::string radioTitle_;
    std::string radioIconURL_;
    std::string radioDes_;
    std::string radioID_;
    bool isNew_ = false;
    std::string radioPlayURL_;
};
