#pragma once
// MWBusinessData moved to the protocol floor, beside the replies that fill it; this name stays for the files
// that still include it here.
#include "app/protocol/transport/MWBusinessData.h"
