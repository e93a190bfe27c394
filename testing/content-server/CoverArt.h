#pragma once
// Pictures of the sample data, drawn with Cairo and Pango: a small scene (sky, ground and a few shapes)
// whose colours come from a palette chosen by the id, with the title's first character in a disc for
// covers and avatars. The same id and title always give the same picture.
//
//     CoverArt::draw(path, 200, 200, album.id, album.name, CoverArt::Style::Cover);
//
// Thread contract: any thread; each call draws on its own surface.
#include <cstdint>
#include <string>

#include "platform/core/Error.h"

namespace content_server {

struct CoverArt {
    enum class Style {
        Cover,  // a scene with the title's first character in a disc
        Avatar, // a round face-like badge with the first character of the name
        Photo,  // a scene without text
        Banner, // a wide scene with the whole title
    };
    // Writes a `width` x `height` PNG to `path` (through a temporary file).
    static core::Status draw(const std::string& path, int width, int height, uint32_t id,
                             const std::string& title, Style style);
    // The first character of a UTF-8 text ("" for an empty one).
    static std::string firstCharacter(const std::string& text);
};

} // namespace content_server
