#pragma once
// VideoPlayerView: the video player's surface: the video picture, the top bar (back button, title), the
// bottom control bar and the loading spinner, in three layouts chosen by the player:
//   showNormalView()                   story videos: full-screen landscape, title bar, tall control bar
//                                      (previous, play/pause, next, progress, time);
//   showEducationView(url, isReady)    a course video embedded in its page: slim bar (play/pause,
//                                      progress, time, full-screen button) and a picture over the video
//                                      until it is ready;
//   showEducationNormalView()          the same course video shown full screen.
// The view holds no playback logic: the player wires the controls, pushes times, fractions, images and the
// spinner state, and changes the alpha of the bars to show or hide them.
//
// Measures are in points for landscape: the long side is the main screen's portrait height (480 or 568).
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/player/video/MWVideoProgressView.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Timer.h"
#include "platform/media/Player.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/View.h"

// The surface that shows a player's frames, aspect-fit (letterboxed). While it has a player it looks for a
// new frame kFrameCheckInterval seconds apart and marks itself (setNeedsDisplay) when one is there, so that
// a window that draws only marked changes shows the video moving.
class VideoContentView : public ui::View {
public:
    static constexpr double kFrameCheckInterval = 1.0 / 30;
    using ui::View::View;
    void setPlayer(std::shared_ptr<media::Player> player);
    const media::PlayerLayer& playerLayer() const { return playerLayer_; }
    // The background, then the player's current frame fitted into the bounds, letterboxed.
    void draw(cairo_t* cr, const ui::Rect& rect) const override;

private:
    void checkFrame();

    media::PlayerLayer playerLayer_;
    std::shared_ptr<const media::VideoFrame> markedFrame_; // the frame last marked for drawing
    core::Timer frameCheck_;
};

// The course picture's band: `backgroundView` (320 x 180 points) shows this pixel rectangle of a loaded
// course picture (a 640-pixel-wide picture cut to 16:9 below its top band), and this one of the default
// picture. A picture too small to reach the band is shown whole rather than not at all.
inline const ui::Rect kVideoCoursePictureCrop(0, 150, 640, 400);
// What the picture-only controls answer to (their accessibility labels): the play/pause buttons say what a
// tap does now (the player switches them with the play state), the course layout's full-screen button
// likewise with the layout.
inline constexpr const char* kVideoBackWord = "返回";
inline constexpr const char* kVideoPreviousWord = "上一个";
inline constexpr const char* kVideoNextWord = "下一个";
inline constexpr const char* kVideoPlayWord = "播放";
inline constexpr const char* kVideoPauseWord = "暂停";
inline constexpr const char* kVideoFullScreenWord = "全屏";
inline constexpr const char* kVideoLeaveFullScreenWord = "退出全屏";
inline const ui::Rect kVideoDefaultPictureCrop(0, 110, 640, 360);

class VideoPlayerView : public ui::View, public MWNetImageViewDelegate {
public:
    struct EdgeInsets {
        double top = 0, left = 0, bottom = 0, right = 0;
    };

    // Builds the whole tree; the layout is chosen afterwards with one of the show operations.
    static std::shared_ptr<VideoPlayerView> create(const ui::Rect& frame, bool isEducation);
    explicit VideoPlayerView(const ui::Rect& frame = {});
    ~VideoPlayerView() override;

    void showNormalView();
    // `url`: the course picture's address, or nothing to keep the picture as it is.
    void showEducationView(const std::optional<std::string>& url, bool isReady);
    void showEducationNormalView();

    // Hands the player to the video surface and keeps the surface behind the picture and the top bar.
    void setPlayer(const std::shared_ptr<media::Player>& player);
    void setTitle(const std::string& title);
    bool isFullscreen() const { return fullscreen_; }
    void setFullscreen(bool fullscreen);

    void layoutSubviews() override;

    // `backgroundView`'s delegate: a course picture that has just been shown is replaced by its band.
    void netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) override;

    // The main screen's portrait height: the width of the landscape layouts.
    static double longSide();

    bool isEducation() const { return isEducation_; }
    void setIsEducation(bool v) { isEducation_ = v; }
    double padding() const { return padding_; }
    void setPadding(double p) { padding_ = p; }
    // The height the view needs at `width`: two lines of the title at the width less twice the padding,
    // above a 16:9 picture of the full width.
    double heightForWidth(double width) const;
    // The title's font (bold, 15 points).
    static ui::Font titleFont();
    EdgeInsets controlsEdgeInsets() const { return controlsEdgeInsets_; }
    void setControlsEdgeInsets(EdgeInsets i) { controlsEdgeInsets_ = i; }

    const std::shared_ptr<VideoContentView>& videoContentView() const { return videoContentView_; }
    const ui::ViewPtr& contentView() const { return contentView_; }
    const ui::ViewPtr& navBarView() const { return navBarView_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& previousButton() const { return previousButton_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const ui::ViewPtr& playerControlBar() const { return playerControlBar_; }
    const std::shared_ptr<ui::Button>& playPauseButton() const { return playPauseButton_; }
    // Carry the played and loaded fractions for the player; never on screen.
    const std::shared_ptr<ui::Slider>& videoScrubber() const { return videoScrubber_; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Label>& currentPositionLabel() const { return currentPositionLabel_; }
    const std::shared_ptr<MWVideoProgressView>& videoProgressView() const { return videoProgressView_; }
    const std::shared_ptr<ui::Button>& eduPlayPauseButton() const { return eduPlayPauseButton_; }
    const std::shared_ptr<ui::Button>& bigPlayButton() const { return bigPlayButton_; }
    const std::shared_ptr<ui::ImageView>& videoDivLine() const { return videoDivLine_; }
    const std::shared_ptr<ui::ImageView>& videoDivLine2() const { return videoDivLine2_; }
    const std::shared_ptr<ui::ImageView>& navBarBgView() const { return navBarBgView_; }
    const std::shared_ptr<ui::ImageView>& imgView() const { return imgView_; }
    const std::shared_ptr<ui::ImageView>& backView() const { return backView_; }
    const std::shared_ptr<ui::Button>& educationBackButton() const { return educationBackButton_; }
    const ui::ViewPtr& topShadowView() const { return topShadowView_; }
    const std::shared_ptr<MWNetImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

protected:
    // Keeps the content area on the bounds and the video surface 10 points below its top (and 10 points
    // shorter in the course layouts).
    void boundsSizeDidChange(ui::Size oldSize) override;

private:
    void build();
    void fitContent();
    // Shows the three story-only elements and hides the course ones, or the other way round.
    void setStoryElementsHidden(bool hidden);
    void setProgressFrame(const ui::Rect& frame);

    bool fullscreen_ = false;
    bool isEducation_ = false;
    double padding_ = 0;
    EdgeInsets controlsEdgeInsets_;

    std::shared_ptr<VideoContentView> videoContentView_;
    ui::ViewPtr contentView_;
    ui::ViewPtr navBarView_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Button> previousButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Label> titleLabel_;
    ui::ViewPtr playerControlBar_;
    std::shared_ptr<ui::Button> playPauseButton_;
    std::shared_ptr<ui::Slider> videoScrubber_;
    std::shared_ptr<ui::Label> currentPositionLabel_;
    std::shared_ptr<ui::ProgressView> progressView_;
    std::shared_ptr<MWVideoProgressView> videoProgressView_;
    std::shared_ptr<ui::Button> eduPlayPauseButton_;
    std::shared_ptr<ui::Button> bigPlayButton_;
    std::shared_ptr<ui::ImageView> videoDivLine_;
    std::shared_ptr<ui::ImageView> videoDivLine2_;
    std::shared_ptr<ui::ImageView> navBarBgView_;
    std::shared_ptr<ui::ImageView> imgView_;
    std::shared_ptr<ui::ImageView> backView_;
    std::shared_ptr<ui::Button> educationBackButton_;
    ui::ViewPtr topShadowView_;
    std::shared_ptr<MWNetImageView> backgroundView_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
};
