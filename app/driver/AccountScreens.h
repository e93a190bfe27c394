#pragma once
// The command mode's account screens: "open signin" presents the sign-in page over the window's root;
// "open signin submit" also waits for the page, submits its form (what a person's tap on the provider's
// button does) and waits, bounded, until the user is signed in or the sign-in alert shows; "open signout"
// logs out; "open profile" pushes the profile form (with its back button) onto the selected tab, signed in
// only; "open my" selects the My tab; "open babyshow USERID" pushes that user's baby-show page onto the
// selected tab ("open babyshow" alone: the signed-in user's, signed in only); "open myshow" pushes the
// signed-in user's own baby-show page.
//
// "profile nickname TEXT" and "profile region COUNTRY PROVINCE CITY" work the profile form on top of the
// selected tab as a person would: they open the row's prompt or sheet, enter or pick the values and confirm
// (the form keeps the edit until its save).
// Main thread only.
#include <string>

#include "app/driver/CommandMode.h"

bool isAccountScreen(const std::string& name);
CommandMode::Reply openAccountScreen(const std::string& name, const std::string& arg);
CommandMode::Reply profileFormCommand(const std::string& rest);
