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
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Error.h"

class MWHomeLock {
public:
    static constexpr const char* kLockFileName = ".storyapp.lock";
    static constexpr const char* kErrorDomain = "home";
    // The codes of acquire()'s errors: another program holds the home; the home cannot be used at all (it
    // cannot be made, is no folder, or may not be written: a read-only home would lose every save).
    static constexpr int64_t kHeldByAnother = 1;
    static constexpr int64_t kNotWritable = 2;

    // The home's lock, or an error (kHeldByAnother, saying which process holds it; kNotWritable, saying
    // why the home cannot be written).
    static core::Result<std::unique_ptr<MWHomeLock>> acquire(const std::string& home);
    ~MWHomeLock();
    MWHomeLock(const MWHomeLock&) = delete;
    MWHomeLock& operator=(const MWHomeLock&) = delete;

private:
    explicit MWHomeLock(int fd) : fd_(fd) {}
    int fd_;
};
