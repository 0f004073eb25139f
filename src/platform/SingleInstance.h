#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace platform {

// Holds the program-wide lock for the life of the process. The lock is a file in the user's
// runtime directory, so one copy runs per desktop session; a lock left by a killed process is
// recognised as stale (its process is gone) and taken over.
class SingleInstance {
public:
    static constexpr const char* kName = "jzyqfhdslinbc";

    // Returns false when another live instance holds the lock.
    bool acquire();
    static QString lockPath();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace platform
