/*
 * Turns a riddle's stored paths into addresses on first request and rates a set's result. Each
 * address getter keeps what it derived, so domain, riddleID and the paths must be filled in before
 * the first call; later changes to them do not show. correctAnswerIndex goes through
 * riddleAnswerPics and so fixes the picture addresses too.
 */
#include "app/companion/riddles/MWRiddleData.h"

#include "app/foundation/MWUtilityClass.h"

uint32_t MWRiddleData::correctAnswerIndex() {
    if (correctAnswerIndex_ >= riddleAnswerPics().size()) correctAnswerIndex_ = 0;
    return correctAnswerIndex_;
}

const std::optional<std::string>& MWRiddleData::iconURL() {
    // The outer optional says whether the address was worked out, the inner one whether there is
    // one.
    if (!iconURL_) {
        iconURL_ =
            spic.empty() ? std::nullopt : MWUtilityClass::getUrlWithDomain(domain, spic, riddleID + ".png");
    }
    return *iconURL_;
}

std::string MWRiddleData::audioUrl(const std::string& path) const {
    if (MWUtilityClass::isNetUrl(path)) return path;
    return MWUtilityClass::getUrlWithDomain(domain, path, riddleID + ".mp3").value_or(std::string());
}

const std::string& MWRiddleData::lowAudioDownLoadUrl() {
    if (!lowUrl_) lowUrl_ = audioUrl(lstory);
    return *lowUrl_;
}

const std::string& MWRiddleData::highAudioDownLoadUrl() {
    if (!highUrl_) highUrl_ = audioUrl(hstory);
    return *highUrl_;
}

const std::vector<std::string>& MWRiddleData::riddleAnswerPics() {
    if (!answerPics_) {
        std::vector<std::string> pics;
        for (size_t i = 0; i < picDownLoadURLs.size(); ++i) {
            // A path without an address leaves an empty text, so picture i still belongs to answer
            // i.
            pics.push_back(MWUtilityClass::getUrlWithDomain(domain, picDownLoadURLs[i],
                                                            riddleID + "_" + std::to_string(i) + ".png")
                               .value_or(std::string()));
        }
        answerPics_ = std::move(pics);
    }
    return *answerPics_;
}

int32_t MWRiddleHeaderData::rewardType() const {
    // A size of 0 counts as a ratio of 0 and gives 4, without a division.
    const float x = size == 0 ? 0.0f : static_cast<float>(correctNum_) / static_cast<float>(size);
    if (x == 0) return 4;
    if (x > 0 && x < 0.333f) return 1;
    if (x > 0.333f && x < 1) return 2;
    return 3;
}
