#pragma once
// MWHomeLock: one program at a time on an app home. Two processes on one home would each keep their own
// picture of the stores and the settings and overwrite each other's saves; the second one to start is
// refused instead.
//
// The lock is an exclusive flock on "<home>/.storyapp.lock", taken without waiting and held while the
// object lives (the kernel lets it go with the process, a killed one included). The file holds the
// holder's process id, for the message of the one refused.
//
// Thread contract: any thread; the object is not shared.
#include <memory>
#include <string>

#include "platform/core/Error.h"

class MWHomeLock {
public:
    static constexpr const char* kLockFileName = ".storyapp.lock";

    // The home's lock, or an error saying that another program holds it (or why the file cannot be made).
    static core::Result<std::unique_ptr<MWHomeLock>> acquire(const std::string& home);
    ~MWHomeLock();
    MWHomeLock(const MWHomeLock&) = delete;
    MWHomeLock& operator=(const MWHomeLock&) = delete;

private:
    explicit MWHomeLock(int fd) : fd_(fd) {}
    int fd_;
};
