#pragma once

// A full disk for whoever runs the tests: a file-size limit refuses root's
// writes as well as anyone's, where read-only permissions refuse only an
// ordinary user's.
#include <sys/resource.h>

#include <csignal>

namespace zelvora::fakes {

// While it lives, no file of this process grows past `bytes`: a write beyond
// that fails with EFBIG, as on a full disk, instead of raising SIGXFSZ. The
// limit binds every thread of the process, so hold it only around the write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }

    ~FileSizeLimit()
    {
        if (active_)
            ::setrlimit(RLIMIT_FSIZE, &saved_);
        if (oldHandler_ != SIG_ERR)
            std::signal(SIGXFSZ, oldHandler_);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit holds; a test that finds it does not cannot see a
    // write fail.
    bool active() const { return active_; }

private:
    struct rlimit saved_ {};
    void (*oldHandler_)(int) = SIG_ERR;
    bool active_ = false;
};

} // namespace zelvora::fakes
