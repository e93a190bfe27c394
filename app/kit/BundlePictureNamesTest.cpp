#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Config.h"
#include "platform/ui/Image.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "tools/imagegen/PictureList.h"

// Every picture the app's code names is in the bundle and drawn by the picture generator, and the bundle
// holds what the generator draws. A name the bundle lacks shows as a placeholder on a screen that nothing
// may catch before a person sees it, so the names are read from the code itself (its files under app/,
// tests and test support left out, comments skipped):
//   - every string literal that is a picture's file name ("searchIcon.png", "bundle://x.png");
//   - every string literal handed whole to a call that takes a picture by name: Image::named and
//     Image::existsNamed, and any function whose name holds "Image", "Img", "Picture" or "Icon"
//     (setImageNamed, setBackgroundImageNamed, setLeftItemButtonWithImgName, setPictures, ...);
//   - every constant kName handed to such a call, read from its definition (kName = "picture");
//   - where such a call takes a field of a table's row (item.done, face.picture), every name-like literal
//     in the rows of that file's tables ({tag, "normal", "done"}).
// A literal joined to others with "+" is a piece of a name built at run time. Those names, and names a
// screen keeps in a table of its own before handing them on, are listed in kBuiltNames below with the
// pieces that build them; every piece found in such a call must be listed there.

namespace bundle_picture_names {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = STORYAPP_SOURCE_DIR;

// Names built at run time or kept in a screen's own table, with the literals of that file that build them.
struct BuiltNames {
    const char* file;
    std::vector<std::string> pieces;
    std::vector<std::string> names;
};

std::vector<std::string> numbered(const std::string& prefix, int first, int last, const std::string& suffix) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i)
        out.push_back(prefix + std::to_string(i) + suffix);
    return out;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<BuiltNames>& builtNames() {
    static const std::vector<BuiltNames> table = {
        // The tab buttons: "t_" + tab, + "_selected".
        {"app/shell/tabbar/MWTabBarItemsView.cpp",
         {"t_", "_selected"},
         {"t_home", "t_home_selected", "t_category", "t_category_selected", "t_babyshow",
          "t_babyshow_selected", "t_mine", "t_mine_selected"}},
        // The welcome pages' dots, five pages.
        {"app/shell/MWNewSplash40View.cpp",
         {"welcome_page_count_", "_selected"},
         joined(numbered("welcome_page_count_", 1, 5, ""),
                numbered("welcome_page_count_", 1, 5, "_selected"))},
        // The music chooser: the original sound (0) and the bundle's three musics; a fourth falls back to
        // "bg_music_default" in the menu.
        {"app/recording/screens/MWRecordComfirmMenuView.cpp",
         {"bg_music", "bg_music_selected0", "bg_music_default"},
         joined(numbered("bg_music", 1, 3, ""), {"bg_music_selected0", "bg_music_default"})},
        {"app/recording/screens/MWNewRecordComfirmPlayView+Music.cpp",
         {"bg_music", "bg_music_selected"},
         joined(numbered("bg_music", 0, 3, ""), numbered("bg_music_selected", 0, 3, ""))},
        // The riddle's turning lantern and the contest row's sound waves.
        {"app/companion/riddles/MWRiddleView.cpp", {"lentern", ".png"}, numbered("lentern", 1, 7, ".png")},
        {"app/contest/screens/MWMatchViewController.cpp",
         {"match_audio_wave", ".png"},
         numbered("match_audio_wave", 1, 3, ".png")},
        // The rank badge's digits: white ones for the first three places.
        {"app/home/discover/MWRankStoryCell.cpp",
         {"ranklist_", "ranklist_white_"},
         joined(numbered("ranklist_", 0, 9, ""), numbered("ranklist_white_", 1, 3, ""))},
        // A button of a base name and its pressed form: no caller in the app names one yet.
        {"app/foundation/MWUtilityClass+Resources.cpp", {".png", "Selected.png"}, {}},
        // Names a screen keeps in a table or hands to a helper of its own.
        {"app/contest/screens/MWBabyshowHomeCell.cpp",
         {"babyshow_play", "babyshow_match", "babyshow_myself"},
         {"babyshow_play", "babyshow_match", "babyshow_myself"}},
        {"app/contest/screens/BGVBaseCell.cpp",
         {"gv_tower_common_cell_none0", "gv_tower_common_cell_none1"},
         {"gv_tower_common_cell_none0", "gv_tower_common_cell_none1"}},
        {"app/recording/screens/MWPlayerFuctionView.cpp",
         {"babyShow_front", "babyShow_Next"},
         {"babyShow_front", "babyShow_Next"}},
        {"app/recording/screens/MWRecordImageView.cpp",
         {"newRecorPlay_addPhoto", "new_record_addphoto"},
         {"newRecorPlay_addPhoto", "new_record_addphoto"}},
        {"app/catalogue/MWBatchView.cpp",
         {"all_download_icon", "collect_list_icon"},
         {"all_download_icon", "collect_list_icon"}},
        {"app/player/MWNormalPlayingViewController.cpp", {"p_alarm"}, {"p_alarm"}},
        {"app/player/lrc/MWLRCShowView.cpp",
         {"lrcguidebg", "lrcguidearrow"},
         {"lrcguidebg", "lrcguidearrow"}},
    };
    return table;
}

// Picture file names in the code that are not pictures of the bundle's images folder, with the bundle
// folder that holds them.
struct ElsewhereInBundle {
    const char* name;
    const char* folder;
};
const ElsewhereInBundle kElsewhere[] = {
    {"zire_cloud.png", "zire"}, // the companion's cloud, read from its own folder by file path
};

// --- Reading the code ------------------------------------------------------------------------------------

struct Token {
    enum Kind { Identifier, String, Punct, Other } kind;
    std::string text;
};

bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// C++ tokens, enough to find literals and the calls around them: comments, preprocessor lines and
// character literals are dropped; "::" is one token.
std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = s.size();
    bool lineStart = true;
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive runs to the end of the line (continued lines included).
            while (i < n && s[i] != '\n')
                i += (s[i] == '\\' && i + 1 < n) ? 2 : 1;
            continue;
        }
        lineStart = false;
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) i = n;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        if (c == '"') {
            std::string text;
            size_t j = i + 1;
            while (j < n && s[j] != '"') {
                if (s[j] == '\\' && j + 1 < n) {
                    text += s[j + 1];
                    j += 2;
                } else {
                    text += s[j++];
                }
            }
            out.push_back({Token::String, text});
            i = j + 1;
            continue;
        }
        if (c == '\'') {
            size_t j = i + 1;
            while (j < n && s[j] != '\'')
                j += s[j] == '\\' ? 2 : 1;
            out.push_back({Token::Other, "'"});
            i = j + 1;
            continue;
        }
        if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar(s[j]))
                ++j;
            const std::string word = s.substr(i, j - i);
            if (j < n && s[j] == '"' && !word.empty() && word.back() == 'R') {
                // A raw string: R"delim( ... )delim".
                const size_t open = s.find('(', j);
                const std::string close = ")" + s.substr(j + 1, open - j - 1) + "\"";
                const size_t end = s.find(close, open);
                out.push_back({Token::String, s.substr(open + 1, end - open - 1)});
                i = end == std::string::npos ? n : end + close.size();
                continue;
            }
            if (j < n && s[j] == '"' && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                i = j; // the prefix of an ordinary literal
                continue;
            }
            out.push_back({Token::Identifier, word});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && (identChar(s[j]) || s[j] == '.' || s[j] == '\''))
                ++j;
            out.push_back({Token::Other, s.substr(i, j - i)});
            i = j;
            continue;
        }
        if (s.compare(i, 2, "::") == 0) {
            out.push_back({Token::Punct, "::"});
            i += 2;
            continue;
        }
        out.push_back({Token::Punct, std::string(1, c)});
        ++i;
    }
    return out;
}

std::string withoutScheme(const std::string& s) {
    const std::string scheme = "bundle://";
    return s.compare(0, scheme.size(), scheme) == 0 ? s.substr(scheme.size()) : s;
}

bool nameChars(const std::string& s, size_t from) {
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' || c == '-';
    });
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "searchIcon.png": a file name of a picture.
bool isPictureFileName(const std::string& literal) {
    const std::string s = withoutScheme(literal);
    return !s.empty() && std::isalnum(static_cast<unsigned char>(s[0])) && nameChars(s, 0) &&
           (endsWith(s, ".png") || endsWith(s, ".jpg")) && s.size() > 4;
}

// "default_back": a picture's name as the calls take it (no spaces, separators or other scripts).
bool isPictureName(const std::string& literal) {
    const std::string s = withoutScheme(literal);
    return !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])) && nameChars(s, 0);
}

// "_selected", ".png": a piece that a name is built from.
bool isNamePiece(const std::string& s) {
    return !s.empty() && nameChars(s, 0);
}

bool takesPictureByName(const std::vector<Token>& t, size_t i) {
    const std::string& w = t[i].text;
    if (w == "named" || w == "existsNamed") {
        return i >= 2 && t[i - 1].text == "::" && t[i - 2].text == "Image";
    }
    for (const char* part : {"Image", "Img", "Picture", "Icon"}) {
        if (w.find(part) != std::string::npos) return true;
    }
    return false;
}

bool isConstantName(const std::string& w) {
    return w.size() > 1 && w[0] == 'k' && std::isupper(static_cast<unsigned char>(w[1]));
}

struct SourceFile {
    std::string path; // from the repository root
    std::vector<Token> tokens;
    std::map<std::string, std::string> constants; // kName = "literal"
};

std::map<std::string, std::string> constantsOf(const std::vector<Token>& t) {
    std::map<std::string, std::string> out;
    for (size_t i = 0; i + 3 < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || !isConstantName(t[i].text)) continue;
        size_t j = i + 1;
        if (t[j].text == "[" && t[j + 1].text == "]") j += 2;
        if (j + 2 >= t.size() || t[j].kind != Token::Punct) continue;
        const std::string& opener = t[j].text;
        if ((opener == "=" || opener == "{" || opener == "(") && t[j + 1].kind == Token::String) {
            const std::string& after = t[j + 2].text;
            if (after == ";" || after == "," || after == "}" || after == ")") {
                out.emplace(t[i].text, t[j + 1].text);
            }
        }
    }
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<SourceFile> appSources() {
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / "app")) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if ((ext != ".cpp" && ext != ".h") || endsWith(name, "Test.cpp") || endsWith(name, "TestSupport.h")) {
            continue;
        }
        SourceFile file;
        file.path = fs::relative(entry.path(), kSourceRoot).generic_string();
        file.tokens = tokenize(readFile(entry.path()));
        file.constants = constantsOf(file.tokens);
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

// A field of a row handed on (item.done, row->picture): an identifier, "." or "->", an identifier that is
// not called.
bool isFieldAccess(const std::vector<Token>& t, size_t j) {
    if (t[j].kind != Token::Identifier || j + 1 >= t.size()) return false;
    size_t k = j + 1;
    if (t[k].text == ".") {
        ++k;
    } else if (t[k].text == "-" && k + 1 < t.size() && t[k + 1].text == ">") {
        k += 2;
    } else {
        return false;
    }
    return k < t.size() && t[k].kind == Token::Identifier && (k + 1 >= t.size() || t[k + 1].text != "(");
}

// The literals of a file's table rows: the strings directly inside an innermost brace pair that is an
// element of a table's initialiser (kItems[] = {{...}, {...}}), not of a block, a lambda body or a braced
// argument ({{"key", value}} handed to a call).
std::vector<std::string> tableRowLiterals(const std::vector<Token>& t) {
    std::vector<std::string> out;
    std::vector<size_t> open; // indexes of the "{" tokens not yet closed
    std::vector<std::string> row;
    bool innermost = false;
    int parens = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string& w = t[i].text;
        if (t[i].kind == Token::Punct && w == "{") {
            open.push_back(i);
            row.clear();
            innermost = true;
            parens = 0;
        } else if (t[i].kind == Token::Punct && w == "}") {
            if (innermost && open.size() >= 2) {
                const size_t start = open.back(), table = open[open.size() - 2];
                const bool element = t[start - 1].text == "{" || t[start - 1].text == ",";
                const bool initialiser = table > 0 && (t[table - 1].text == "=" || t[table - 1].text == "]");
                if (element && initialiser) out.insert(out.end(), row.begin(), row.end());
            }
            innermost = false;
            if (!open.empty()) open.pop_back();
        } else if (t[i].kind == Token::Punct && w == ";") {
            innermost = false;
        } else if (t[i].kind == Token::Punct && (w == "(" || w == ")")) {
            parens += w == "(" ? 1 : -1;
        } else if (t[i].kind == Token::String && innermost && parens == 0) {
            row.push_back(w);
        }
    }
    return out;
}

struct NamesInCode {
    std::map<std::string, std::set<std::string>> names;  // name -> files
    std::map<std::string, std::set<std::string>> pieces; // file -> pieces of built names in picture calls
};

// The definition a constant handed to a call refers to: in the class named before "::", in the file
// itself, in the header of its class (MWFoo+Feature.cpp -> MWFoo.h), or the one definition of the app.
const std::string* resolveConstant(const std::vector<SourceFile>& files, const SourceFile& file,
                                   const std::string& qualifier, const std::string& name) {
    auto in = [&name](const SourceFile& f) -> const std::string* {
        auto it = f.constants.find(name);
        return it == f.constants.end() ? nullptr : &it->second;
    };
    if (!qualifier.empty()) {
        for (const auto& f : files) {
            if (fs::path(f.path).filename() == qualifier + ".h") {
                if (auto found = in(f)) return found;
            }
        }
    }
    if (auto found = in(file)) return found;
    const fs::path path(file.path);
    std::string stem = path.stem().string();
    stem = stem.substr(0, stem.find('+'));
    const std::string header = (path.parent_path() / (stem + ".h")).generic_string();
    for (const auto& f : files) {
        if (f.path == header) {
            if (auto found = in(f)) return found;
        }
    }
    const std::string* only = nullptr;
    for (const auto& f : files) {
        if (auto found = in(f)) {
            if (only && *only != *found) return nullptr;
            only = found;
        }
    }
    return only;
}

NamesInCode namesInCode(const std::vector<SourceFile>& files) {
    NamesInCode out;
    for (const auto& file : files) {
        const auto& t = file.tokens;
        auto joinedByPlus = [&t](size_t k) {
            return (k > 0 && t[k - 1].text == "+") || (k + 1 < t.size() && t[k + 1].text == "+");
        };
        bool takesRowField = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind == Token::String && isPictureFileName(t[i].text) && !joinedByPlus(i)) {
                out.names[withoutScheme(t[i].text)].insert(file.path);
            }
            if (t[i].kind != Token::Identifier || i + 1 >= t.size() || t[i + 1].text != "(" ||
                !takesPictureByName(t, i)) {
                continue;
            }
            // The call's arguments, nested calls included (their own calls are read on their own).
            int depth = 0;
            for (size_t j = i + 1; j < t.size(); ++j) {
                const Token& a = t[j];
                if (a.kind == Token::Punct && (a.text == "(" || a.text == "{" || a.text == "[")) {
                    ++depth;
                } else if (a.kind == Token::Punct && (a.text == ")" || a.text == "}" || a.text == "]")) {
                    if (--depth == 0) break;
                } else if (a.kind == Token::String && depth == 1) {
                    if (joinedByPlus(j)) {
                        if (isNamePiece(a.text)) out.pieces[file.path].insert(a.text);
                    } else if (isPictureName(a.text)) {
                        out.names[withoutScheme(a.text)].insert(file.path);
                    }
                } else if (isFieldAccess(t, j)) {
                    takesRowField = true;
                } else if (a.kind == Token::Identifier && isConstantName(a.text)) {
                    const std::string qualifier =
                        j >= 2 && t[j - 1].text == "::" && t[j - 2].kind == Token::Identifier ? t[j - 2].text
                                                                                              : "";
                    const std::string* value = resolveConstant(files, file, qualifier, a.text);
                    if (value && isPictureName(*value)) out.names[withoutScheme(*value)].insert(file.path);
                }
            }
        }
        if (takesRowField) {
            for (const auto& literal : tableRowLiterals(t)) {
                if (isPictureName(literal)) out.names[withoutScheme(literal)].insert(file.path);
            }
        }
    }
    return out;
}

// "x@2x.png" -> "x": the generator's name of a picture the code names.
std::string generatorName(std::string name) {
    for (const char* ext : {".png", ".jpg"}) {
        if (endsWith(name, ext)) name.resize(name.size() - 4);
    }
    if (endsWith(name, "@2x")) name.resize(name.size() - 3);
    return name;
}

bool hasLiteral(const std::vector<SourceFile>& files, const std::string& path, const std::string& literal) {
    for (const auto& f : files) {
        if (f.path != path) continue;
        return std::any_of(f.tokens.begin(), f.tokens.end(),
                           [&](const Token& t) { return t.kind == Token::String && t.text == literal; });
    }
    return false;
}

class BundlePictureNamesTest : public ui::UiTest {
protected:
    static void SetUpTestSuite() {
        files_ = new std::vector<SourceFile>(appSources());
        found_ = new NamesInCode(namesInCode(*files_));
    }
    static void TearDownTestSuite() {
        delete found_;
        delete files_;
        found_ = nullptr;
        files_ = nullptr;
    }

    // Every name the code uses: those read from it and those of the built-name table.
    static std::map<std::string, std::set<std::string>> allNames() {
        auto names = found_->names;
        for (const auto& entry : builtNames()) {
            for (const auto& name : entry.names)
                names[name].insert(entry.file);
        }
        for (const auto& elsewhere : kElsewhere)
            names.erase(elsewhere.name);
        return names;
    }

    static std::vector<SourceFile>* files_;
    static NamesInCode* found_;
};

std::vector<SourceFile>* BundlePictureNamesTest::files_ = nullptr;
NamesInCode* BundlePictureNamesTest::found_ = nullptr;

TEST_F(BundlePictureNamesTest, TheReaderFindsNamesInEveryFormTheCodeUses) {
    const std::string code = R"cpp(
        // view->setImageNamed("in_a_comment.png");
        #include "not/a/picture.png"
        constexpr const char* kBackground = "constant_picture";
        void build() {
            icon->setImage(ui::Image::named("plain_picture.png"));
            button->setBackgroundImageNamed(on ? "first_choice" : "second_choice.png");
            setLeftItemButtonWithImgName("helper_picture", ui::Rect(0, 0, 1, 1));
            cell->setDefaultImage(MWNetImageView::cachedBundleImage("bundle://scheme_picture.png"));
            ground->setImageNamed(kBackground);
            dot->setImageNamed("built_" + std::to_string(i) + "_piece");
            label->setFont(ui::Font::named("NotAPicture"));
            static const char* const rows[] = {"table_row.png"};
            label->setText("not_a_picture");
            for (const auto& row : kRows)
                icon->setImage(ui::Image::named(row.done ? row->pressed : row.normal));
            items.push_back({{"json_key", value}});
            record(screen, {"braced_argument"});
        }
        const Row kRows[] = {{1, "row_normal", "row_pressed", "行"}, {2, "row_other", "", true}};
    )cpp";
    SourceFile file{"app/x/Sample.cpp", tokenize(code), {}};
    file.constants = constantsOf(file.tokens);
    const NamesInCode found = namesInCode({file});
    std::set<std::string> names;
    for (const auto& [name, where] : found.names)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"plain_picture.png", "first_choice", "second_choice.png",
                                            "helper_picture", "scheme_picture.png", "constant_picture",
                                            "table_row.png", "row_normal", "row_pressed", "row_other"}));
    EXPECT_EQ(found.pieces.at("app/x/Sample.cpp"), (std::set<std::string>{"built_", "_piece"}));

    // A file that hands no row field to a picture call keeps its table rows to itself.
    const std::string keys = R"cpp(
        const Pair kKeys[] = {{"row_key", "row_value"}};
        void show() { label->setText(kKeys[0].value); icon->setImageNamed(name); }
    )cpp";
    SourceFile other{"app/x/Keys.cpp", tokenize(keys), {}};
    EXPECT_TRUE(namesInCode({other}).names.empty());
}

TEST_F(BundlePictureNamesTest, EveryPictureTheCodeNamesIsInTheBundleAndTheGeneratorsList) {
    std::set<std::string> listed;
    for (const auto& picture : imagegen::pictureList())
        listed.insert(picture.name);
    ASSERT_GT(found_->names.size(), 100u)
        << "the reader found too few names: is the source tree at " << kSourceRoot << "?";
    std::string notInBundle, notListed;
    for (const auto& [name, where] : allNames()) {
        std::string files;
        for (const auto& f : where)
            files += " " + f;
        if (!ui::Image::existsNamed(name)) notInBundle += "\n  " + name + " (" + files.substr(1) + ")";
        if (!listed.count(generatorName(name)))
            notListed += "\n  " + generatorName(name) + " (" + files.substr(1) + ")";
    }
    EXPECT_TRUE(notInBundle.empty()) << "pictures the code names that the bundle lacks:" << notInBundle;
    EXPECT_TRUE(notListed.empty())
        << "pictures the code names that tools/imagegen/PictureList.h does not draw:" << notListed;
}

TEST_F(BundlePictureNamesTest, EveryNameBuiltInAPictureCallIsInTheBuiltNameTable) {
    for (const auto& [file, pieces] : found_->pieces) {
        std::set<std::string> listed;
        for (const auto& entry : builtNames()) {
            if (entry.file == file) listed.insert(entry.pieces.begin(), entry.pieces.end());
        }
        for (const auto& piece : pieces) {
            EXPECT_TRUE(listed.count(piece)) << file << " builds picture names from \"" << piece
                                             << "\": list the names it builds in kBuiltNames";
        }
    }
    // And the table still describes the code: each piece is a literal of its file.
    for (const auto& entry : builtNames()) {
        for (const auto& piece : entry.pieces) {
            EXPECT_TRUE(hasLiteral(*files_, entry.file, piece))
                << entry.file << " no longer has \"" << piece << "\"";
        }
    }
    for (const auto& elsewhere : kElsewhere) {
        EXPECT_TRUE(found_->names.count(elsewhere.name))
            << elsewhere.name << " is no longer named by the code";
        EXPECT_TRUE(
            fs::is_regular_file(fs::path(core::Config::bundlePath()) / elsewhere.folder / elsewhere.name))
            << elsewhere.name;
    }
}

// The committed pictures are what the generator's list says: one file per entry at twice its size in
// points, and no file that the list does not draw (a picture renamed or dropped from the list, or the list
// changed without drawing the bundle again: cmake --build <build> --target bundle_images).
TEST_F(BundlePictureNamesTest, TheBundleHoldsExactlyTheGeneratorsPictures) {
    const fs::path folder = fs::path(core::Config::bundlePath()) / "images";
    std::set<std::string> expected;
    for (const auto& picture : imagegen::pictureList()) {
        const std::string file = picture.name + "@2x.png";
        expected.insert(file);
        SCOPED_TRACE(file);
        cairo_surface_t* surface = cairo_image_surface_create_from_png((folder / file).c_str());
        EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << "missing or unreadable";
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            EXPECT_EQ(cairo_image_surface_get_width(surface), static_cast<int>(picture.width * 2));
            EXPECT_EQ(cairo_image_surface_get_height(surface), static_cast<int>(picture.height * 2));
        }
        cairo_surface_destroy(surface);
    }
    EXPECT_EQ(expected.size(), imagegen::pictureList().size()) << "a name is listed twice";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(expected.count(name)) << name << " is in the bundle but not in the generator's list";
    }
}

} // namespace
} // namespace bundle_picture_names
