#pragma once

// Permissions bind an ordinary user, and root reads and writes past them.
// Tests of what the player does with a folder it may not read or write take
// root's power away for a while, so that they run, and can fail, as root
// (CI's user) too.
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

namespace zelvora::fakes {

// While it lives, a process run by root runs as the unprivileged user
// "nobody" (real and effective ids, user and group, and none of root's
// supplementary groups, whose group permissions would still apply), keeping
// root as its saved ids so that it can come back. For anyone else it changes
// nothing. The ids are the process's, so every thread is that user
// meanwhile, and the files and folders the test reaches must be open to
// others.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        const int count = ::getgroups(0, nullptr);
        if (count < 0)
            return;
        groups_.resize(size_t(count));
        if (::getgroups(count, groups_.data()) != count || ::setgroups(0, nullptr) != 0)
            return;
        if (::setresgid(kNobody, kNobody, 0) == 0) {
            if (::setresuid(kNobody, kNobody, 0) == 0) {
                switched_ = active_ = true;
                return;
            }
            ::setresgid(0, 0, 0);
        }
        ::setgroups(groups_.size(), groups_.data());
    }

    ~AsOrdinaryUser()
    {
        // The user first: only root may take the groups back.
        if (switched_ && ::setresuid(0, 0, 0) == 0) {
            ::setresgid(0, 0, 0);
            ::setgroups(groups_.size(), groups_.data());
        }
    }

    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    // Whether permissions now bind this process.
    bool active() const { return active_; }

private:
    static constexpr uid_t kNobody = 65534;
    std::vector<gid_t> groups_;
    bool switched_ = false;
    bool active_ = false;
};

} // namespace zelvora::fakes
