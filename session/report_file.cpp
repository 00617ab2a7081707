// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/report_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cameras/file_bytes.h"

namespace vantrel {

bool WriteReportFile(const std::string& path, const std::string& report, std::string& error) {
    std::ofstream file(FilePath(path), std::ios::binary | std::ios::trunc);
    if (file) {
        file << report;
        file.close();
    }
    if (!file) {
        error = "cannot write the report " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string& error) {
    const std::string partial = path + ".tmp";
    std::ofstream file(FilePath(partial), std::ios::binary | std::ios::trunc);
    if (file) {
        file << text;
        file.close();
    }
    if (!file) {
        error = "cannot write " + partial + ": " + std::strerror(errno);
        return false;
    }
    std::error_code failed;
    std::filesystem::rename(FilePath(partial), FilePath(path), failed);
    if (failed) {
        error = "cannot replace " + path + ": " + failed.message();
        std::filesystem::remove(FilePath(partial), failed);
        return false;
    }
    return true;
}

}  // namespace vantrel
