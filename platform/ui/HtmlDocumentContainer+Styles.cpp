// Style sheets narrowed to the page they style (see narrowStyleSheet in HtmlDocumentContainer.h). The
// engine applies each sheet through the root element, which is ours (HtmlDocumentContainer+Limits.cpp):
// there the sheet is narrowed to the tags, ids and classes of the tree before the engine walks it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/HtmlDocumentContainer.h"

namespace ui {

namespace {

// The engine's sheet keeps its rule list private and offers no way to make a sheet from rules. An explicit
// instantiation may name a private member; it hands the member's pointer to selectorsMember().
struct SheetRules {
    using type = litehtml::css_selector::vector litehtml::css::*;
    friend type selectorsMember(SheetRules);
};
template <typename Tag, typename Tag::type Member> struct ExposeMember {
    friend typename Tag::type selectorsMember(Tag) { return Member; }
};
template struct ExposeMember<SheetRules, &litehtml::css::m_selectors>;

// ASCII letters compared without case (tag names, ids and classes as the engine compares them at most).
int asciiLower(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

int compareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = asciiLower(a[i]);
        const int y = asciiLower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool lessNoCase(std::string_view a, std::string_view b) {
    return compareNoCase(a, b) < 0;
}

// The tags, ids and classes of a tree, sorted without case: views of the elements' own strings, which
// stay while the sheet is narrowed.
struct PageKeys {
    std::vector<std::string_view> tags;
    std::vector<std::string_view> ids;
    std::vector<std::string_view> classes;

    void collect(const litehtml::element& el) {
        const char* tag = el.get_tagName();
        if (tag && *tag) {
            tags.emplace_back(tag);
            if (const char* id = el.get_attr("id")) ids.emplace_back(id);
            if (const char* names = el.get_attr("class")) {
                const std::string_view all(names);
                size_t start = 0;
                while (start < all.size()) {
                    const size_t end = std::min(all.find_first_of(" \t\n\r\f", start), all.size());
                    if (end > start) classes.push_back(all.substr(start, end - start));
                    start = end + 1;
                }
            }
        }
        for (size_t i = 0; i < el.get_children_count(); ++i)
            collect(*el.get_child(static_cast<int>(i)));
    }
    void finish() {
        for (auto* keys : {&tags, &ids, &classes}) {
            std::sort(keys->begin(), keys->end(), lessNoCase);
            keys->erase(
                std::unique(keys->begin(), keys->end(),
                            [](std::string_view a, std::string_view b) { return compareNoCase(a, b) == 0; }),
                keys->end());
        }
    }
    static bool has(const std::vector<std::string_view>& keys, std::string_view key) {
        return std::binary_search(keys.begin(), keys.end(), key, lessNoCase);
    }

    // Whether some element of the tree can have what `compound` asks for by name (pseudo-classes and other
    // attributes are left to the engine).
    bool mayMatch(const litehtml::css_element_selector& compound) const {
        if (!compound.m_tag.empty() && compound.m_tag != "*" && !has(tags, compound.m_tag)) return false;
        for (const auto& attribute : compound.m_attrs) {
            if (attribute.condition != litehtml::select_equal) continue;
            if (attribute.attribute == "id" && !has(ids, attribute.val)) return false;
            if (attribute.attribute == "class") {
                for (const auto& name : attribute.class_val) {
                    if (!name.empty() && !has(classes, name)) return false;
                }
            }
        }
        return true;
    }
    bool mayMatch(const litehtml::css_selector& selector) const {
        for (const litehtml::css_selector* part = &selector; part; part = part->m_left.get()) {
            if (!mayMatch(part->m_right)) return false;
        }
        return true;
    }
};

thread_local bool narrowsSheets = true;

} // namespace

void HtmlDocumentContainer::setNarrowsStyleSheets(bool narrows) {
    narrowsSheets = narrows;
}

bool HtmlDocumentContainer::narrowsStyleSheets() {
    return narrowsSheets;
}

litehtml::css narrowStyleSheet(const litehtml::css& sheet, const litehtml::element& root) {
    PageKeys keys;
    keys.collect(root);
    keys.finish();
    litehtml::css narrowed;
    auto& rules = narrowed.*selectorsMember(SheetRules{});
    for (const auto& selector : sheet.selectors()) {
        // The rule itself is shared, with its order and specificity: the engine sorts nothing here.
        if (selector && keys.mayMatch(*selector)) rules.push_back(selector);
    }
    return narrowed;
}

} // namespace ui
