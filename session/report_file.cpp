// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/report_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cameras/file_bytes.h"

namespace vantrel {

namespace {

// what: how the error names the file.
bool WriteText(const std::string& path, const std::string& text, const std::string& what,
               std::string& error) {
    // The trunc flag drops whatever the file held before, so a shorter text leaves no tail of the
    // old one.
    std::ofstream file(FilePath(path), std::ios::binary | std::ios::trunc);
    if (file) {
        file << text;
        file.close();
    }
    // Checked after close, so a failed open, write or final flush all end here, with the reason
    // taken from errno.
    if (!file) {
        error = "cannot write " + what + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool WriteReportFile(const std::string& path, const std::string& report, std::string& error) {
    return WriteText(path, report, "the report ", error);
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string& error) {
    // The partial file sits beside the target, so the rename below stays in one directory.
    const std::string partial = path + ".tmp";
    if (!WriteText(partial, text, "", error)) {
        return false;
    }
    std::error_code failed;
    std::filesystem::rename(FilePath(partial), FilePath(path), failed);
    if (failed) {
        error = "cannot replace " + path + ": " + failed.message();
        // Only the partial file is removed; the target keeps what it had, and the message is taken
        // before `failed` is reused.
        std::filesystem::remove(FilePath(partial), failed);
        return false;
    }
    return true;
}

}  // namespace vantrel
