/*
 * Holds the words of the four small sample stories and of the listening course's talks, and hands
 * them out as spans over data that lives as long as the program. Three stories and the talks are
 * compile-time constants; the fourth text, a rhyme, is looked up by title in StoryTexts::all()
 * when samples() is first called, so that its words are kept in one place. Position carries
 * meaning in both tables, so their entries must not be reordered.
 */
#include <algorithm>
#include <array>

#include "testing/content-server/StoryTexts.h"

namespace content_server {

namespace {

using Kind = StoryText::Kind;

// clang-format off
constexpr StoryText kMoonRabbit{"月亮兔", Kind::Story, "月亮阿姨",
"月亮上住着一只白白的小兔子，大家都叫它月亮兔。"
"每天晚上，月亮兔都坐在桂花树下，轻轻地捣着药。"
"它一边捣药，一边往下看，看看地上的小朋友睡着了没有。"
"有一天晚上，月亮兔看见一个小女孩还睁着大眼睛，怎么也睡不着。"
"月亮兔摘下一朵桂花，请风把香香的花瓣送到小女孩的窗前。"
"小女孩闻着花香，慢慢地闭上了眼睛。"
"月亮兔笑了，它小声地说：“晚安，小朋友，做个好梦吧。”"};

constexpr StoryText kThreeBears{"三只小熊", Kind::Story, "大熊叔叔",
"森林里住着三只小熊：熊大哥、熊二哥和小熊妹妹。"
"一天早上，熊妈妈做了三碗香喷喷的蜂蜜粥。"
"熊大哥的碗最大，熊二哥的碗不大不小，小熊妹妹的碗最小。"
"粥太烫了，三只小熊决定先去河边散散步。"
"回来的时候，小熊妹妹发现自己的碗被小松鼠打翻了。"
"熊大哥和熊二哥马上把自己的粥分给妹妹一半。"
"三只小熊围坐在一起，吃得甜甜的，笑得开开心心。"
"小朋友，好东西要和家人一起分享哦。"};

constexpr StoryText kBraveDuckling{"勇敢的小鸭子", Kind::Story, "豆豆哥哥",
"池塘边住着一只小鸭子，它的胆子特别小。"
"别的小鸭子都在水里游来游去，它却只敢站在岸边看。"
"有一天，一只小青蛙掉进了深深的水坑里，大声喊救命。"
"小鸭子心里很害怕，可是它想：小青蛙更害怕呀！"
"它鼓起勇气，扑通一声跳进水里，用力地划呀划。"
"小鸭子游到小青蛙身边，把它稳稳地驮上了岸。"
"大家都拍着翅膀说：“你真是一只勇敢的小鸭子！”"
"从那以后，小鸭子每天都在池塘里快快乐乐地游泳。"};

// The array's length is deduced from its entries, which is why each one spells out StoryText. A
// new talk belongs at the end: lesson 3 is entry 2, "用声音讲出角色", and an insertion before it would
// shift the later lessons.
constexpr std::array kLessons = {
StoryText{"怎样给宝宝读绘本", Kind::Story, "蓝老师",
"给宝宝读绘本的时候，先让宝宝看一看封面，猜一猜故事讲的是什么。"
"读的时候声音慢一点，指着图画，让宝宝跟着您的手指去发现。"
"读完以后，不用急着提问，抱一抱宝宝，说一声我们明天再读。"},
StoryText{"睡前故事的魔力", Kind::Story, "蓝老师",
"睡前故事是一天里最安静、最温暖的时光。"
"每天在同一个时间讲故事，宝宝会慢慢知道，听完故事就该睡觉了。"
"讲故事的声音要越来越轻，让宝宝在故事里慢慢进入梦乡。"},
StoryText{"用声音讲出角色", Kind::Story, "蓝老师",
"讲故事的时候，可以给每个角色换一种声音。"
"大灰狼的声音粗一点，小兔子的声音细一点，老爷爷的声音慢一点。"
"孩子听到不同的声音，就能分清谁在说话，也会听得更加入迷。"},
StoryText{"和孩子一起编故事", Kind::Story, "蓝老师",
"编故事不需要很难，从孩子身边的小事开始就好。"
"您说一句，孩子接一句，故事就这样一点一点长大了。"
"不管孩子编得多奇怪，都要认真地听，再夸一夸他的想象力。"},
StoryText{"儿歌里的节奏感", Kind::Story, "蓝老师",
"儿歌短短的，念起来有节奏，特别适合小宝宝。"
"念儿歌的时候，可以和宝宝一起拍拍手、点点头。"
"跟着节奏动一动，宝宝会记得更快，也会更爱说话。"},
StoryText{"读书时的提问技巧", Kind::Story, "蓝老师",
"读故事的时候，可以问一问孩子：你猜接下来会发生什么？"
"少问对不对，多问为什么，让孩子说出自己的想法。"
"孩子回答以后，先认真听完，再和他一起往下读。"},
StoryText{"让孩子爱上图书馆", Kind::Story, "蓝老师",
"周末的时候，带孩子去一次图书馆吧。"
"让孩子自己挑一本喜欢的书，哪怕只是因为封面好看。"
"告诉孩子在图书馆要轻轻说话，借来的书要好好爱护。"},
StoryText{"故事里的好习惯", Kind::Story, "蓝老师",
"很多小故事里都藏着好习惯。"
"读完故事，可以和孩子聊一聊，故事里的小动物是怎么做的。"
"再想一想，我们自己明天可以学着做哪一件小事。"},
StoryText{"亲子共读的时间表", Kind::Story, "蓝老师",
"亲子共读最重要的是每天都有一点点时间。"
"早上可以读一首短短的儿歌，晚上可以讲一个完整的故事。"
"时间不用长，十分钟就很好，重要的是一直坚持下去。"},
StoryText{"寓言故事怎么讲", Kind::Story, "蓝老师",
"寓言故事都很短，但是里面藏着一个道理。"
"讲完故事以后，不要急着把道理说出来。"
"先问问孩子喜欢故事里的谁，让他自己慢慢想明白。"},
StoryText{"陪孩子认识情绪", Kind::Story, "蓝老师",
"故事里的小动物也会开心、难过和生气。"
"读到这些地方，可以停下来问孩子：如果是你，你会怎么想？"
"让孩子说出自己的感受，他就慢慢学会了认识情绪。"},
StoryText{"古诗启蒙小方法", Kind::Story, "蓝老师",
"古诗短短几句，读起来像歌一样好听。"
"先不用解释每个字，只要和孩子一起大声地读几遍。"
"再看一看图画，想一想诗里的月亮、小河和春天。"},
StoryText{"听故事学说话", Kind::Story, "蓝老师",
"孩子听故事的时候，也在学习说话。"
"讲完一个故事，可以请孩子把最喜欢的一段讲给您听。"
"孩子说错了也没关系，给他鼓励，他会越说越好。"},
StoryText{"一起读童话的乐趣", Kind::Story, "蓝老师",
"童话里有会说话的动物，也有神奇的魔法。"
"和孩子一起读童话，就像一起去了一个奇妙的地方。"
"读完以后，可以一起画一画故事里最喜欢的画面。"},
};
// clang-format on

StoryText rhymeNamed(std::string_view title) {
    const auto texts = StoryTexts::all();
    // `title` is a string_view, so this compares characters and not pointers; the first match
    // wins, whatever its kind.
    auto found =
        std::find_if(texts.begin(), texts.end(), [&](const StoryText& t) { return t.title == title; });
    // A title that all() does not hold gives this one-line rhyme instead of an error.
    return found != texts.end() ? *found : StoryText{"小星星", Kind::Rhyme, "月亮阿姨", "一闪一闪亮晶晶。"};
}

} // namespace

std::span<const StoryText> StoryTexts::samples() {
    // Built on the first call, once even when threads race for it. Entry 0 answers to id 1001 and
    // entry 3 to id 1004.
    static const std::array<StoryText, 4> samples = {rhymeNamed("小星星"), kMoonRabbit, kThreeBears,
                                                     kBraveDuckling};
    return samples;
}

std::span<const StoryText> StoryTexts::lessons() {
    return kLessons;
}

} // namespace content_server
