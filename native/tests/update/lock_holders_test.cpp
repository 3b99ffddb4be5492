#include "update/lock_holders.h"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

// Lines as Linux 6 writes them: a flock lock held, one asked for and waiting, another file's, POSIX and
// OFD locks (never flock's), a lease; the device part is the file system's own and is not compared.
constexpr const char* kLocks =
    "1: FLOCK  ADVISORY  WRITE 23890 fe:00:10954426 0 EOF\n"
    "2: -> FLOCK  ADVISORY  WRITE 23891 fe:00:10954426 0 EOF\n"
    "3: FLOCK  ADVISORY  READ 24047 00:2d:10954426 0 EOF\n"
    "4: FLOCK  ADVISORY  READ 500 fe:00:10954427 0 EOF\n"
    "5: POSIX  ADVISORY  WRITE 19702 fe:00:10954426 0 EOF\n"
    "6: OFDLCK ADVISORY  READ  -1 fe:00:10954426 0 EOF\n"
    "7: LEASE  ACTIVE    READ 600 fe:00:10954426 0 EOF\n"
    "garbage\n"
    "8: FLOCK  ADVISORY  READ x fe:00:10954426 0 EOF\n";

TEST(LockHolders, OnlyTheHoldersOfFlockLocksOnTheFileAreNamed) {
    EXPECT_EQ(flock_holders(kLocks, 10954426), (std::vector<pid_t>{23890, 24047}));
    EXPECT_EQ(flock_holders(kLocks, 10954427), std::vector<pid_t>{500});
    EXPECT_EQ(flock_holders(kLocks, 1), std::vector<pid_t>{});
    EXPECT_EQ(flock_holders("", 10954426), std::vector<pid_t>{});
}

TEST(LockHolders, ADescriptorShowsTheFlockLocksHeldThroughIt) {
    struct Case {
        const char* fdinfo;
        bool shows;
    };
    const Case cases[] = {
        {"pos:\t0\nflags:\t02100000\nmnt_id:\t27\nino:\t10954426\n"
         "lock:\t1: FLOCK  ADVISORY  READ 23890 fe:00:10954426 0 EOF\n",
         true},
        {"pos:\t0\nflags:\t02100000\nino:\t10954426\n", false},
        {"lock:\t1: -> FLOCK  ADVISORY  WRITE 23890 fe:00:10954426 0 EOF\n", false},
        {"lock:\t1: POSIX  ADVISORY  WRITE 23890 fe:00:10954426 0 EOF\n", false},
        {"lock:\t1: FLOCK  ADVISORY  READ 23890 fe:00:10954427 0 EOF\n", false},
        {"1: FLOCK  ADVISORY  READ 23890 fe:00:10954426 0 EOF\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fdinfo);
        EXPECT_EQ(fdinfo_shows_flock(c.fdinfo, 10954426), c.shows);
    }
}

}  // namespace
}  // namespace vt::update
