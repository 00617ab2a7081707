// SPDX-License-Identifier: GPL-3.0-or-later
#include "cameras/file_bytes.h"
#include "cameras/file_digest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vantrel {
namespace {

// Writes the bytes under gtest's temp folder and returns the path. The ofstream is a temporary, so
// it is flushed and closed before the path is returned, and a name used again overwrites the
// earlier file.
std::string Written(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A limit equal to the size (5 bytes, one a NUL) gives every byte and whole true, so a zero byte
// does not end the read. A limit of 2 gives "ab" and whole false, because bytes remain past the
// limit.
TEST(FileBytes, ReadsUpToTheLimitAndTellsAFileThatGoesOn) {
    const std::string path = Written("file-bytes.bin", std::string("ab\0cd", 5));
    const FileBytes whole = ReadFileBytes(path, 5);
    EXPECT_EQ(std::string("ab\0cd", 5), whole.bytes);
    EXPECT_TRUE(whole.whole);
    const FileBytes start = ReadFileBytes(path, 2);
    EXPECT_EQ("ab", start.bytes);
    EXPECT_FALSE(start.whole);
    const FileBytes empty = ReadFileBytes(Written("file-bytes-empty.bin", ""), 5);
    EXPECT_EQ("", empty.bytes) << "an empty file is read, not refused";
    EXPECT_TRUE(empty.whole);
    std::remove(path.c_str());
}

// The standard's own examples, and a file of several reads' worth.
TEST(FileDigest, AFilesSha256IsTheStandardDigestOfAllItsBytes) {
    // One error string is shared by all four calls; only the failing last call's text is checked.
    std::string error;
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
              FileSha256(Written("digest-abc.bin", "abc"), error));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
              FileSha256(Written("digest-empty.bin", ""), error));
    // 3 << 20 is 3,145,728 bytes of 'q', plus "end" makes 3,145,731, so the digest must carry
    // across reads and cover the tail.
    EXPECT_EQ("9c28965d829a14cb3f9fc53dd23a72a24335b10c0074dfc5741353b98b52d70f",
              FileSha256(Written("digest-long.bin", std::string(3 << 20, 'q') + "end"), error));
    // A missing file gives a false result, and the error names the path so the caller can show
    // which file failed.
    EXPECT_FALSE(FileSha256(::testing::TempDir() + "no-such-image.bin", error));
    EXPECT_NE(std::string::npos, error.find("no-such-image.bin")) << error;
}

TEST(FileBytes, AFolderAndAMissingFileSayWhy) {
    const std::string folder = ::testing::TempDir() + "file-bytes-folder";
    std::filesystem::create_directory(folder);
    // A folder gives no bytes and the fixed text "it is a folder". A missing file gives the
    // platform's strerror text for ENOENT.
    const FileBytes read = ReadFileBytes(folder, 100);
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ("it is a folder", read.problem);
    std::filesystem::remove(folder);
    const FileBytes missing = ReadFileBytes(::testing::TempDir() + "no-such-file", 100);
    EXPECT_FALSE(missing.bytes);
    EXPECT_EQ(std::strerror(ENOENT), missing.problem);
}

#ifndef _WIN32
TEST(FileBytes, AReadErrorIsToldNotTakenForTheEnd) {
    // The first page of this process's memory is never mapped: its read fails.
    const FileBytes read = ReadFileBytes("/proc/self/mem", 100);
    EXPECT_FALSE(read.bytes);
    // The problem names the error and the count read before it, here 0, so a failed read is not
    // reported as a short whole file.
    EXPECT_EQ(std::string(std::strerror(EIO)) + " after 0 bytes", read.problem);
}

TEST(FileBytes, AFileThisUserMayNotReadSaysSo) {
    const std::string path = Written("file-bytes-private.bin", "secret");
    // Mode 0 takes every permission away, owner included.
    ASSERT_EQ(0, chmod(path.c_str(), 0));
    // Root reads any file: ask as another user, in a child of its own.
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // Only root needs to change user. The group goes first, because once setuid has dropped
        // root, setgid is no longer allowed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        const FileBytes read = ReadFileBytes(path, 100);
        // The exit code is the child's verdict: 0 when the read is refused with EACCES, 1
        // otherwise. _exit skips stdio buffers copied from the parent and its exit handlers.
        _exit(!read.bytes && read.problem == std::strerror(EACCES) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: read or told wrongly; 2: no other user";
    std::remove(path.c_str());
}
#endif

}  // namespace
}  // namespace vantrel
