#pragma once
// The one gate through which the settings pages hand an address to the system (mail, the App Store page,
// the update address, a recommended app): only http and https addresses with a host, and mailto addresses
// with a recipient, none with blanks or control characters. Anything else is refused and logged, never
// opened. The system opener gets the address as it stands, as one argument.
//
// Thread contract: main thread only.
#include <string>

namespace MWOutsideAddress {

// Whether the address passes the rule (no side effects).
bool isAllowed(const std::string& address);
// Opens an allowed address that the system can open; false otherwise.
bool open(const std::string& address);

} // namespace MWOutsideAddress
