#include "app/foundation/MWFileLog.h"

void MWFileLog::initialize() {}
