#pragma once
// The second step of showing a page from outside: after the markup filter (HtmlMarkupFilter.h) has bounded
// the bytes, tags and nesting, the HTML engine's own document is bounded before it is laid out. The filter
// cannot see what the engine builds from the markup: a table cell's span after character references are
// decoded ("&#49;000"), cells that CSS makes of any element ("display: table-cell"), the grid the engine
// pads out to rows x columns, or the text pieces it makes of every word and every Chinese character. The
// engine allocates its table grid before layout, from the spans as written (a colspan of 10^9 asks for
// tens of gigabytes), so the bounds are applied inside the document's making, once the tree and its styles
// are known and before any grid exists:
//
//   HtmlDocumentContainer container(pageURL);           // limits() are the standard ones
//   auto doc = litehtml::document::createFromUTF8(html, &container, &context);
//   container.counts().truncated();                      // the page was cut (say so on the page)
//
// What is bounded, in this order:
// - text: words longer than `maxWordBytes` are broken into pieces of that length; once the page has made
//   `maxNodes` text pieces the rest of its text is not made at all (a 256 KiB page of one-letter words
//   would otherwise make a quarter of a million engine objects);
// - nodes: elements and text pieces past the first `maxNodes` in document order are removed (the rest of
//   the page is left out, as the filter leaves out the rest of a page past its limits), and so is what lies
//   deeper than `maxDepth` elements (the filter counts only elements that nest in the markup: a list item
//   holding a list, or a cell holding a table, is a level more in the tree);
// - spans: "colspan" and "rowspan" are read as the HTML standard reads them (a non-negative integer;
//   anything else, and 0, is 1) and clamped to its limits, 1000 and 65534, on every element (CSS can make
//   any element a cell);
// - tables: cells that would make a row wider than `maxTableColumns`, and rows past `maxTableRows` or past
//   `maxTableCells` (rows x columns, summed over the page's tables in document order), are removed.
// Cut parts count in HtmlDocumentCounts; a page with any of them is `truncated()`.
//
// Thread contract: plain values; any thread.
#include <cstddef>
#include <limits>

namespace ui {

struct HtmlDocumentLimits {
    // The HTML standard's own limits of a table cell's spans.
    static constexpr int kMaxColspan = 1000;
    static constexpr int kMaxRowspan = 65534;

    size_t maxNodes = 16000;
    size_t maxDepth = 64;
    size_t maxWordBytes = 1024;
    bool clampSpans = true;
    size_t maxTableColumns = kMaxColspan;
    size_t maxTableRows = 2000;
    size_t maxTableCells = 50000;

    // The limits every page gets.
    static HtmlDocumentLimits standard() { return {}; }
    // No bound at all: only for measuring what the bounds cost on pages that need none.
    static HtmlDocumentLimits none() {
        constexpr size_t kAll = std::numeric_limits<size_t>::max();
        return HtmlDocumentLimits{kAll, kAll, kAll, false, kAll, kAll, kAll};
    }
};

// What the engine holds for a page and what the limits took out of it.
struct HtmlDocumentCounts {
    size_t nodes = 0;        // elements and text pieces in the document (after the cuts)
    size_t tableCells = 0;   // the engine's table grids: rows x columns, summed over the page's tables
    size_t droppedNodes = 0; // elements and text pieces removed past maxNodes or maxDepth
    size_t droppedText = 0;  // text pieces never made (past maxNodes)
    size_t brokenWords = 0;  // words broken into pieces of maxWordBytes
    size_t clampedSpans = 0; // span attributes rewritten (clamped or read as 1)
    size_t droppedCells = 0; // cells removed from rows too wide
    size_t droppedRows = 0;  // rows removed from tables too large
    bool truncated() const { return droppedNodes + droppedText + droppedCells + droppedRows > 0; }
};

} // namespace ui
