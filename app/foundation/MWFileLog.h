#pragma once
// MWFileLog: a class the launch touches early (before the statistics set-up) so that its class-wide
// set-up has run; that set-up does nothing today. It holds no data.
//
// Thread contract: any thread; initialize() is idempotent and has no effect.
class MWFileLog {
public:
    MWFileLog() = delete;

    // The class initialiser: does nothing.
    static void initialize();
};
