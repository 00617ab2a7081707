// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace vantrel {

// The SHA-256 of a file the user named, as 64 lowercase hex digits: what a
// report records of the image it sent, so that a second run can tell the
// same image from a changed one. Nothing, with why in error, when the file
// cannot be read. The system's own hashing does the work: OpenSSL's here,
// CNG's on Windows.
[[nodiscard]] std::optional<std::string> FileSha256(const std::string& path, std::string& error);

}  // namespace vantrel
