#pragma once
// The command mode's finger at a point of the screen, for what only a plain view's tap handler or a
// gesture recogniser catches (a card, a picture, an answer drawn by its view) and so has no text or tag a
// `tap TEXT` could name:
//
//     tap X Y                 a tap at (X, Y)
//     drag X1 Y1 X2 Y2        a finger down at (X1, Y1), moved in a dozen steps to (X2, Y2), lifted
//
// Points are the screen's points (320 wide, the origin at the top left), decimal numbers inside the screen.
// The touches are window events handed to the application, which hit-tests and routes them as it does the
// desktop window's mouse: recognisers first, then the views under the finger. Main thread only.
#include <string>

#include "app/driver/CommandMode.h"

// Whether the text is exactly two plain decimal numbers ("12 40.5"): `tap` takes such a line as a point,
// any other as a text or a tag.
bool isPointPair(const std::string& text);
// tap X Y.
CommandMode::Reply pointTapCommand(const std::string& args);
// drag X1 Y1 X2 Y2.
CommandMode::Reply dragCommand(const std::string& args);
