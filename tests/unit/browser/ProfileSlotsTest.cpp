/*
 * Checks how numbered profile folders are claimed, using real directories and locks. The fixture
 * gives each test a fresh temporary root; the tests call ProfileSlot::Claim on it and keep the
 * returned holders in local variables. A lock lasts as long as its holder, so the order of claims
 * and releases decides which folder name the next claim gets.
 */
#include "platform/browser/ProfileSlots.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using telvane::browser::ProfileSlot;

namespace {

class ProfileSlots : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "profile-slots-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string itself, so root_ can only be copied from it
        // afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root_;
};

TEST_F(ProfileSlots, EachHolderGetsItsOwnFolderAndAFreedOneIsTakenAgain) {
    // flock locks belong to open files, so holders in one process exclude each other as two
    // processes would.
    ProfileSlot first = ProfileSlot::Claim(root_ + "/telvane");
    ASSERT_TRUE(first.Held()) << first.Error();
    EXPECT_EQ(first.Number(), 1);
    EXPECT_EQ(first.Name(), "web");
    EXPECT_TRUE(std::filesystem::is_directory(root_ + "/telvane/web"));

    ProfileSlot second = ProfileSlot::Claim(root_ + "/telvane");
    ASSERT_TRUE(second.Held()) << second.Error();
    EXPECT_EQ(second.Name(), "web-2");

    // Assigning an empty slot lets go of "web" while second keeps "web-2", so the fourth claim
    // below has to pass over both.
    first = ProfileSlot();
    ProfileSlot third = ProfileSlot::Claim(root_ + "/telvane");
    EXPECT_EQ(third.Name(), "web") << "the first folder is free again";
    ProfileSlot fourth = ProfileSlot::Claim(root_ + "/telvane");
    EXPECT_EQ(fourth.Name(), "web-3");
}

TEST_F(ProfileSlots, AMovedSlotKeepsItsLock) {
    ProfileSlot a = ProfileSlot::Claim(root_);
    ProfileSlot b(std::move(a));
    EXPECT_FALSE(a.Held());
    EXPECT_TRUE(b.Held());
    // Had the move dropped the lock, this claim would get "web".
    EXPECT_EQ(ProfileSlot::Claim(root_).Name(), "web-2");
}

TEST_F(ProfileSlots, NoFreeSlotIsReported) {
    ProfileSlot a = ProfileSlot::Claim(root_, 1);
    ASSERT_TRUE(a.Held());
    ProfileSlot b = ProfileSlot::Claim(root_, 1);
    EXPECT_FALSE(b.Held());
    EXPECT_NE(b.Error().find("in use"), std::string::npos) << b.Error();
}

TEST_F(ProfileSlots, AnUnwritableRootIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    ASSERT_EQ(chmod(root_.c_str(), 0500), 0);
    ProfileSlot s = ProfileSlot::Claim(root_ + "/telvane");
    EXPECT_FALSE(s.Held());
    EXPECT_NE(s.Error().find("cannot create"), std::string::npos) << s.Error();
    chmod(root_.c_str(), 0700);
}

TEST_F(ProfileSlots, TheLockIsNotInheritedByPrograms) {
    ProfileSlot a = ProfileSlot::Claim(root_);
    ASSERT_TRUE(a.Held());
    // A helper process started now must not hold the lock after this holder lets go.
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent's own write end must go, or the read below would never see the end of the pipe.
    close(started[1]);
    char c;
    ASSERT_EQ(read(started[0], &c, 1), 0) << "the pipe closes when the child has started sleep";
    close(started[0]);
    // The child is still asleep here; a lock descriptor that survived its exec would keep "web"
    // taken.
    a = ProfileSlot();
    ProfileSlot again = ProfileSlot::Claim(root_);
    EXPECT_EQ(again.Name(), "web");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace
