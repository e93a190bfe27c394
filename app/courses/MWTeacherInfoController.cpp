/*
 * Builds a fixed profile page from texts and pictures held in the application, with no request to
 * a server. Three views are stacked in one scroll view: a card with portrait and facts, a list of
 * organisations and roles, and the longer texts with photos. Each view lays out its children in
 * its constructor with the small helpers below, on a width of 320 points. The controller places
 * the three views at fixed offsets, so a change in the height of one must be carried by hand to
 * the offsets after it and to the content size.
 */
#include "app/courses/MWTeacherInfoController.h"

#include <string>
#include <vector>

#include "app/courses/LineSpaceLabel.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

// The profile's texts: content of the application, not data from the server.
namespace teacher_profile {
const char* const kName = "蓝老师";
// The card reads exactly three facts, each with its own y position in factY; a fourth would need a
// position and a higher loop limit.
const char* const kFacts[] = {"学前教育学硕士", "2003年起从事早期教育工作", "蓝豆豆呀育儿顾问"};
// Paired by index with kRoles: entry 3 is the library and its role is 阅读推广人. Both arrays must hold
// at least kEntryCount entries, and a change in the order of one must be made in the other.
const char* const kOrganisations[] = {
    "市第一实验幼儿园", "儿童发展研究中心", "家庭教育指导中心",     "少年儿童图书馆", "亲子教育协会",
    "幼儿教师进修学校", "社区家长学校",     "少儿广播《故事时间》", "早期教育研究所", "《父母与孩子》杂志"};
const char* const kRoles[] = {"教学顾问", "特约研究员", "讲师",     "阅读推广人", "理事",
                              "客座讲师", "主讲教师",   "嘉宾主持", "顾问",       "专栏作者"};
// Neighbouring literals are joined into one string, so the only forced line break is the \n; the
// rest wraps to the label's width.
const char* const kCareer =
    "从事早期教育工作二十余年，先后在幼儿园、早教机构和家庭教育指导中心任教，长期关注零至六岁儿童的语言发展与"
    "亲子阅读。"
    "\n她主持过多项幼儿阅读推广活动，为数千个家庭提供育儿咨询，擅长用讲故事的方式帮助父母理解孩子的成长。";
const char* const kHonours =
    "曾获市优秀幼儿教师、家庭教育先进工作者等称号；所设计的亲子阅读课程获得地区教学成果奖。"
    "\n多次应邀在家长学校和教师培训中授课，深受家长和同行的欢迎。";
const char* const kFirstPublications =
    "《陪孩子读好每一本书》：从选书、共读到提问，一步一步教父母和孩子一起享受阅读。"
    "\n《睡前十分钟》：一百个适合在睡前讲给孩子听的小故事，每个故事后附有亲子交流的小建议。";
// Three entries but four books, since the first text holds two. MWEducationLastView gives each
// entry its own frame, so a new entry also needs a new block there.
const char* const kPublications[] = {
    kFirstPublications, "《会说话的家》：让家庭成为孩子语言发展的第一所学校。",
    "《慢慢长大》：写给新手父母的成长观察笔记，记录孩子从出生到入园的点滴变化。"};
const char* const kPhotos[] = {"education_lark1.png", "education_lark2.png", "education_lark3.png"};
} // namespace teacher_profile

const ui::Color kLarkGreen = ui::Color::rgb(104, 194, 12);
const ui::Color kLarkLine = ui::Color::rgb(221, 218, 213);
const ui::Color kLarkGrey = ui::Color::rgb(159, 158, 158);
const ui::Color kLarkBody = ui::Color::rgb(93, 93, 93);

// The label is returned without a parent, so the caller can still set its alignment or line count
// before adding it. The clear background matters because several label frames on this page
// overlap.
std::shared_ptr<ui::Label> larkLabel(ui::Rect frame, const std::string& text, const ui::Font& font,
                                     const ui::Color& color) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

std::shared_ptr<ui::ImageView> larkImage(ui::Rect frame, const std::string& name) {
    auto v = std::make_shared<ui::ImageView>(frame);
    v->setImageNamed(name);
    return v;
}

// A line is a plain filled view; its thickness is the frame's width or height of 1.
void larkLine(ui::View& parent, ui::Rect frame, const ui::Color& color) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(color);
    parent.addSubview(v);
}

// A section head: the green heading at `y`, its underline 30 below, its icon 5 below.
void larkSectionHead(ui::View& parent, double y, const std::string& heading, const std::string& icon,
                     double headingSize = 17) {
    // The label is 40 high and reaches past the underline. For y 7 it covers 7 to 47 and the line
    // lies at 37, so the heading must stay on one row to remain above it.
    auto title = larkLabel(ui::Rect(40, y, 300, 40), heading, ui::Font::boldSystem(headingSize), kLarkGreen);
    title->setTextAlignment(ui::TextAlignment::Left);
    title->setNumberOfLines(0);
    parent.addSubview(title);
    larkLine(parent, ui::Rect(37, y + 30, 279, 1), kLarkGreen);
    parent.addSubview(larkImage(ui::Rect(5, y + 5, 30, 30), icon));
}

// Adds the text block to `parent` and also returns it, so that the caller can read the bottom edge
// of its frame and place the next block there.
std::shared_ptr<LineSpaceLabel> larkBody(ui::View& parent, ui::Rect frame, const std::string& text) {
    auto body = std::make_shared<LineSpaceLabel>(frame);
    body->setText(text);
    body->setFont(ui::Font::system(17));
    body->setTextColor(kLarkBody);
    body->setTextAlignment(ui::TextAlignment::Left);
    body->setLineBreakMode(ui::LineBreakMode::WordWrap);
    body->setNumberOfLines(0);
    body->setLineSpace(15);
    body->setBackgroundColor(ui::Color::clear());
    parent.addSubview(body);
    return body;
}

} // namespace

// Later subviews are drawn over earlier ones, so the order is card, border lines, corner pictures.
// The card covers x 10 to 310 and y 20 to 115, with the right and bottom lines just outside it.
// The corner pictures end level with those lines: 307 + 4 = 311 and 112 + 4 = 116.
MWEducationLarkHeaderView::MWEducationLarkHeaderView(ui::Rect frame) : ui::View(frame) {
    auto card = std::make_shared<ui::View>(ui::Rect(10, 20, 300, 95));
    card->setBackgroundColor(ui::Color::whiteColor());
    addSubview(card);
    larkLine(*this, ui::Rect(10, 20, 300, 1), kLarkLine);
    larkLine(*this, ui::Rect(10, 115, 300, 1), kLarkLine);
    larkLine(*this, ui::Rect(10, 20, 1, 95), kLarkLine);
    larkLine(*this, ui::Rect(310, 20, 1, 95), kLarkLine);
    addSubview(larkImage(ui::Rect(10, 20, 4, 4), "education_left.png"));
    addSubview(larkImage(ui::Rect(10, 112, 4, 4), "education_leftDown.png"));
    addSubview(larkImage(ui::Rect(307, 20, 4, 4), "education_rightUp.png"));
    addSubview(larkImage(ui::Rect(307, 112, 4, 4), "education_rightDown.png"));

    auto portrait = std::make_shared<ui::ImageView>(ui::Rect(20, 30, 80, 80));
    portrait->setImage(MWNetImageView::cachedBundleImage("bundle://cell_onestory_default.png"));
    addSubview(portrait);
    addSubview(
        larkLabel(ui::Rect(120, 30, 50, 20), teacher_profile::kName, ui::Font::boldSystem(16), kLarkBody));
    addSubview(larkImage(ui::Rect(170, 30, 50, 20), "education_teach.png"));
    // The rows are 17 apart while the labels are 20 high, so neighbouring frames overlap by 3
    // points.
    const double factY[] = {53, 70, 87};
    for (size_t i = 0; i < 3; ++i) {
        addSubview(larkLabel(ui::Rect(120, factY[i], 200, 20), teacher_profile::kFacts[i],
                             ui::Font::boldSystem(12), kLarkGrey));
    }
}

MWEducationLarkMiddleView::MWEducationLarkMiddleView(ui::Rect frame) : ui::View(frame) {
    larkSectionHead(*this, 7, "受聘机构", "education_company.png");
    const ui::Color entryColor = ui::Color::rgb(103, 103, 103);
    for (int i = 0; i < kEntryCount; ++i) {
        // Each entry is 53 below the one before. For i = 2 the step is 106, which puts the name at
        // 153, the role at 171 and the dot at 168. The loop starts at 47 to clear the section's
        // underline at 37.
        const double step = 53.0 * i;
        auto name = larkLabel(ui::Rect(25, 47 + step, 300, 40), teacher_profile::kOrganisations[i],
                              ui::Font::system(17), entryColor);
        name->setNumberOfLines(0);
        addSubview(name);
        auto role = larkLabel(ui::Rect(25, 65 + step, 300, 40), teacher_profile::kRoles[i],
                              ui::Font::system(12), entryColor);
        role->setNumberOfLines(0);
        addSubview(role);
        addSubview(larkImage(ui::Rect(10, 62 + step, 6, 6), "education_dian.png"));
    }
}

MWEducationLastView::MWEducationLastView(ui::Rect frame) : ui::View(frame) {
    // The system version is fixed at 7 or later: the career text is 230 points high.
    larkSectionHead(*this, 7, "从业经历", "education_work.png");
    // `b` carries the bottom edge of the latest block, and everything below is placed from it, so
    // a taller block pushes the rest down. With the frames as passed here, the career text ends at
    // 57 + 230 = 287, and the next heading starts there.
    double b = larkBody(*this, ui::Rect(16, 57, 300, 230), teacher_profile::kCareer)->frame().maxY();

    larkSectionHead(*this, b, "获得荣誉", "education_rongyu.png");
    // The 45 leaves room for the heading above, whose underline lies 30 below `b`: with `b` at 287
    // the line is at 317 and the text starts at 332.
    b = larkBody(*this, ui::Rect(16, b + 45, 300, 230), teacher_profile::kHonours)->frame().maxY();

    larkSectionHead(*this, b, "出版作品", "education_zuopin.png");
    b = larkBody(*this, ui::Rect(16, b + 45, 300, 230), teacher_profile::kPublications[0])->frame().maxY();
    // The second and third publications follow without a heading, so a gap of 10 is enough.
    b = larkBody(*this, ui::Rect(16, b + 10, 310, 60), teacher_profile::kPublications[1])->frame().maxY();
    b = larkBody(*this, ui::Rect(16, b + 10, 300, 125), teacher_profile::kPublications[2])->frame().maxY();

    larkSectionHead(*this, b, "老师风采", "education_fengcai.png", 16);
    // Three photos 100 wide with gaps of 5; the last ends at 315, inside the width of 320.
    const double photoX[] = {5, 110, 215};
    for (size_t i = 0; i < 3; ++i) {
        // With the frames as passed, `b` is 1042 here and the photos run from 1097 to 1197, within
        // the 1220 the controller gives this view.
        addSubview(larkImage(ui::Rect(photoX[i], b + 55, 100, 100), teacher_profile::kPhotos[i]));
    }
}

// Views are left to viewDidLoad(), which calls shared_from_this(); that works only once a
// shared_ptr owns the object, not during construction.
MWTeacherInfoController::MWTeacherInfoController() = default;

void MWTeacherInfoController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    const ui::Rect screen = ui::Screen::main().bounds();
    view()->setFrame(screen);
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));

    scrollView_ = std::make_shared<ui::ScrollView>(screen);
    scrollView_->setShowsHorizontalScrollIndicator(true);
    scrollView_->setShowsVerticalScrollIndicator(true);
    scrollView_->setDelegate(std::static_pointer_cast<MWTeacherInfoController>(shared_from_this()));
    // A fixed size, not measured from the content. The last view ends at 710 + 1220 = 1930, which
    // leaves 70 points free below it.
    scrollView_->setContentSize(ui::Size{320, 2000});
    view()->addSubview(scrollView_);

    const double y0 = 0; // 44 before system version 7, which is never the case here
    headerView_ = std::make_shared<MWEducationLarkHeaderView>(ui::Rect(0, y0, 320, 120));
    // The list starts 10 below the card view's 120 and ends at 130 + 580 = 710, exactly where the
    // last view begins.
    middleView_ = std::make_shared<MWEducationLarkMiddleView>(ui::Rect(0, y0 + 130, 320, 580));
    lastView_ = std::make_shared<MWEducationLastView>(ui::Rect(0, y0 + 710, 320, 1220));
    lastView_->setBackgroundColor(ui::Color::clear());
    scrollView_->addSubview(headerView_);
    scrollView_->addSubview(middleView_);
    scrollView_->addSubview(lastView_);

    // The close button replaces the back arrow; it is hung into the bar on every appearance (the bar's
    // views go when the page disappears).
    setHideBackButton(true);
}

void MWTeacherInfoController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle("专家介绍");
    setLeftItemButtonWithImgName("nav_back_downward.png", ui::Rect(0, 9, 50, 28),
                                 std::static_pointer_cast<MWTeacherInfoController>(shared_from_this()),
                                 &MWTeacherInfoController::dismissController);
}

void MWTeacherInfoController::dismissController() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Presented: dismiss. Pushed (its only opener pushes it): pop back to the opener.
    if (presentingViewController()) {
        dismissViewController(true);
        return;
    }
    auto navigation = navigationController();
    // popViewController() removes whatever page is on top, so this page must be the top one and
    // have another beneath it. A second tap after the pop, or a tap while another page covers this
    // one, therefore does nothing.
    if (navigation && navigation->viewControllers().size() > 1 &&
        navigation->topViewController().get() == this) {
        navigation->popViewController(true);
    }
}
