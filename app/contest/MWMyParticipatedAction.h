#pragma once
// MWMyParticipatedAction moved to the account floor, beside the own baby-show page that pages with it; this
// name stays for the files that still include it here.
#include "app/account/MWMyParticipatedAction.h"
