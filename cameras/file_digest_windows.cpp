// SPDX-License-Identifier: GPL-3.0-or-later
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <fstream>
#include <memory>
#include <vector>

#include "cameras/file_bytes.h"
#include "cameras/file_digest.h"

namespace vantrel {

namespace {

// Deleters for the CNG handles, so that the provider and the hash object are released on every
// return after they are made.
struct CloseAlgorithm {
    void operator()(BCRYPT_ALG_HANDLE algorithm) const {
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};
struct DestroyHash {
    void operator()(BCRYPT_HASH_HANDLE hash) const { BCryptDestroyHash(hash); }
};

}  // namespace

std::optional<std::string> FileSha256(const std::string& path, std::string& error) {
    std::ifstream file(FilePath(path), std::ios::binary);
    if (!file || IsFolder(path)) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    // The provider is opened into a raw handle and owned by the unique_ptr only once opening
    // succeeded, so a failed open is never closed.
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        error = "SHA-256 is not available";
        return std::nullopt;
    }
    const std::unique_ptr<void, CloseAlgorithm> algorithm(opened);
    BCRYPT_HASH_HANDLE created = nullptr;
    // With a null buffer and zero length for the hash object, CNG allocates it itself; with no
    // secret the hash is plain SHA-256, not an HMAC.
    if (!BCRYPT_SUCCESS(BCryptCreateHash(opened, &created, nullptr, 0, nullptr, 0, 0))) {
        error = "SHA-256 is not available";
        return std::nullopt;
    }
    // Declared after algorithm, the hash is destroyed first on return, before the provider that
    // made it is closed.
    const std::unique_ptr<void, DestroyHash> hash(created);
    std::vector<char> chunk(1 << 20);
    // A short last chunk fails the read but leaves gcount above 0, so it is still hashed; an empty
    // file hashes no bytes.
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
           file.gcount() > 0) {
        if (!BCRYPT_SUCCESS(BCryptHashData(created, reinterpret_cast<PUCHAR>(chunk.data()),
                                           static_cast<ULONG>(file.gcount()), 0))) {
            error = "SHA-256 failed";
            return std::nullopt;
        }
    }
    // End of file sets eof and fail but not bad, so only a read error lands here.
    if (file.bad()) {
        error = path + ": a read failed";
        return std::nullopt;
    }
    // SHA-256 gives 32 bytes, so the buffer has that fixed size and the loop below turns all of it
    // into 64 hex digits.
    unsigned char digest[32];
    if (!BCRYPT_SUCCESS(BCryptFinishHash(created, digest, sizeof digest, 0))) {
        error = "SHA-256 failed";
        return std::nullopt;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest) {
        text += HEX[byte >> 4];
        text += HEX[byte & 0xf];
    }
    return text;
}

}  // namespace vantrel
