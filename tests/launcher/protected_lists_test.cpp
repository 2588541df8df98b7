// The record of protected-file lists: what it removes, what it keeps, and what it never touches
// however the record reads.

#include "launcher/util/protected_lists.h"
#include "scoped_env.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kelp::launcher {
namespace {

class ProtectedLists : public testing::Test {
protected:
    fs::path List() const { return platform::CreateTemporaryFile(".dat"); }
    void WriteRecord(const std::string& text) const {
        std::ofstream(record_, std::ios::binary) << text;
        fs::permissions(record_, fs::perms::owner_read | fs::perms::owner_write);
    }
    const test::TempFolder temporary_;
    const test::ScopedEnv tmpdir_{"TMPDIR", temporary_.Path().string()};
    const fs::path record_ = ProtectedListRecord("登录器");
};

TEST_F(ProtectedLists, AListGoesOnceItsClientsHaveEnded) {
    EXPECT_EQ(record_.parent_path(), temporary_.Path());
    const fs::path ours = List(), read = List(), unused = List();
    const platform::ProcessId client = platform::StartProcess("/bin/sleep", {"30"}, "/");
    RecordProtectedList(record_, ours, {platform::CurrentProcess()});
    RecordProtectedList(record_, read, {platform::CurrentProcess(), client});
    RecordProtectedList(record_, unused, {});
    EXPECT_FALSE(fs::exists(unused)) << "nobody reads it";

    // a record naming this process is an earlier run's that had its id
    RemoveEndedProtectedLists(record_);
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(read));
    RemoveEndedProtectedLists(record_);
    EXPECT_TRUE(fs::exists(read));

    ::kill(static_cast<pid_t>(client), SIGKILL);
    for (int i = 0; i < 100 && platform::IsRunning(client); ++i)
        ::usleep(20000);
    RemoveEndedProtectedLists(record_);
    EXPECT_FALSE(fs::exists(read));
    EXPECT_FALSE(fs::exists(record_)) << "an empty record stays";
}

// Only a file of ours named tmp*.dat in the temporary folder itself is removed.
TEST_F(ProtectedLists, WhatARecordNamesIsRemovedOnlyWhenItIsAList) {
    const test::TempFolder elsewhere;
    const fs::path outside = elsewhere.Path() / "tmpaaaaaa.dat";
    const fs::path notList = temporary_.Path() / "tmpbbbbbb.ini";
    const fs::path link = temporary_.Path() / "tmpcccccc.dat";
    const fs::path below = temporary_.Path() / "sub" / "tmpdddddd.dat";
    fs::create_directories(below.parent_path());
    for (const fs::path& file : {outside, notList, below})
        std::ofstream(file) << "x";
    fs::create_symlink(outside, link);
    const fs::path list = List();
    WriteRecord("\t" + outside.string() + "\n\t" + notList.string() + "\n\t" + link.string() +
                "\n\t" + below.string() + "\nnot a line\n\t" + list.string() + "\n");
    RemoveEndedProtectedLists(record_);
    for (const fs::path& file : {outside, notList, link, below})
        EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << file;
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(fs::exists(record_));

    // a record others may write, or one too large to be ours, names nothing
    for (const bool large : {false, true}) {
        const fs::path kept = List();
        WriteRecord("\t" + kept.string() + "\n" + std::string(large ? 70000 : 0, '#'));
        if (!large)
            fs::permissions(record_, fs::perms::others_write, fs::perm_options::add);
        RemoveEndedProtectedLists(record_);
        EXPECT_TRUE(fs::exists(kept)) << large;
    }
}

} // namespace
} // namespace kelp::launcher
