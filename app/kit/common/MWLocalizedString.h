#pragma once
// The application's localisation table: texts that outside kits name by an English key ("Saved!") and
// that the app shows in its own language. The table is the bundle's "Localizable.plist" (a dictionary of
// key to text), read once; a key it does not hold, or a table that is missing or unreadable, answers the
// key itself.
//
// Thread contract: any thread (the table is read once under the function-local static's guard).
#include <string>

std::string MWLocalizedString(const std::string& key);
