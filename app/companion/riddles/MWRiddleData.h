#pragma once
// MWRiddleData: one riddle (its spoken audio, three answer pictures with their texts, the right answer),
// and MWRiddleHeaderData, the summary of a set of riddles. The addresses are derived from the scrambled
// resource paths on first use and then kept.
//
// Thread contract: main thread only (the derived values are cached without a lock).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MWRiddleData {
public:
    std::string riddleID;
    std::string riddleName;
    std::string domain;
    std::string lstory; // a full address, or a scrambled path
    std::string hstory;
    std::string spic;
    std::vector<std::string> picDownLoadURLs; // scrambled answer picture paths, one per answer
    std::vector<std::string> riddleAnswerStrs;
    int32_t encrpy = 0;
    int32_t picVersion = 0;
    int32_t stamp = 0;
    bool hasCorrect = false;

    // The right answer's index; an index past the answer pictures (0 pictures included) becomes 0.
    uint32_t correctAnswerIndex();
    void setCorrectAnswerIndex(uint32_t index) { correctAnswerIndex_ = index; }

    // Nothing when spic is empty; else the resource "<riddleID>.png" under the unscrambled path.
    const std::optional<std::string>& iconURL();
    // lstory / hstory when already a network address; else the resource "<riddleID>.mp3".
    const std::string& lowAudioDownLoadUrl();
    const std::string& highAudioDownLoadUrl();
    // Empty when there are no picture paths; else "<riddleID>_<i>.png" under each path i.
    const std::vector<std::string>& riddleAnswerPics();

private:
    std::string audioUrl(const std::string& path) const;

    uint32_t correctAnswerIndex_ = 0;
    std::optional<std::optional<std::string>> iconURL_;
    std::optional<std::string> lowUrl_;
    std::optional<std::string> highUrl_;
    std::optional<std::vector<std::string>> answerPics_;
};

class MWRiddleHeaderData {
public:
    int32_t dataID = 0;
    std::string dataName, dataDesc, dataDesch, dataDescb, dataLogoURL, dataPicURL;
    uint32_t size = 0; // number of riddles in the set
    uint32_t picVersion = 0;

    uint32_t correctNum() const { return correctNum_; }
    // Clamped to size when size is not 0.
    void setCorrectNum(uint32_t n) { correctNum_ = size != 0 && n > size ? size : n; }
    // 4 none solved, 1 under a third, 2 from a third, 3 all solved.
    int32_t rewardType() const;

private:
    uint32_t correctNum_ = 0;
};
