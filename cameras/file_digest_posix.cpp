// SPDX-License-Identifier: GPL-3.0-or-later
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

#include "cameras/file_bytes.h"
#include "cameras/file_digest.h"

namespace vantrel {

std::optional<std::string> FileSha256(const std::string& path, std::string& error) {
    std::ifstream file(FilePath(path), std::ios::binary);
    // IsFolder is checked as well as the stream, so a folder gets the same "cannot be read"
    // message as a file that failed to open.
    if (!file || IsFolder(path)) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    // The unique_ptr frees the context on every return below, the failing ones included.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        error = "SHA-256 is not available";
        return std::nullopt;
    }
    std::vector<char> chunk(1 << 20);
    // A short last chunk fails the read but leaves gcount above 0, so it is still hashed: a 2.5
    // MiB file gives updates of 1, 1 and 0.5 MiB. An empty file gives none and yields the digest
    // of no bytes.
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
           file.gcount() > 0) {
        if (EVP_DigestUpdate(context.get(), chunk.data(),
                             static_cast<std::size_t>(file.gcount())) != 1) {
            error = "SHA-256 failed";
            return std::nullopt;
        }
    }
    // Reaching end of file sets eof and fail but not bad, so only a real read error stops here.
    if (file.bad()) {
        error = path + ": a read failed";
        return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        error = "SHA-256 failed";
        return std::nullopt;
    }
    // Each byte becomes two digits, high nibble first: 0xa3 gives "a3", and SHA-256's 32 bytes
    // give 64 characters.
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += HEX[digest[i] >> 4];
        text += HEX[digest[i] & 0xf];
    }
    return text;
}

}  // namespace vantrel
