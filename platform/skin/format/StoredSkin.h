// The stored skin and the skin file inside it.
//
//   stored skin:  N, signed 32-bit little-endian, then N bytes of skin file (N <= 0: no skin)
//   skin file:    U, 32-bit little-endian, then the skin archive (SkinArchive.h) packed with
//                 LZHUF (Lzhuf.h) to U bytes
//
// A skin is loaded only when all of it reads: the archive table, its version word, the
// description (SkinDescription.h) and every bitmap the description names.
#pragma once

#include "Expected.h"
#include "Skin.h"
#include "SkinArchive.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::skin {

// What the skin engine shows when a skin's version word is not the one it reads.
inline constexpr std::string_view kOlderSkinMessage =
    "This is Older Skin File\rPlease update to new version !";

struct SkinReadOptions {
    // Largest unpacked archive accepted: a damaged header must not decide our allocation.
    std::size_t maxUnpackedSize = std::size_t{64} << 20;
};

struct StoredSkinResult {
    enum class Status {
        NoSkin,  // length word 0 or less, or nothing stored: no message
        Older,   // version word other than 20000; message gives the version found
        Damaged, // anything else wrong; message says what, on one line
        Loaded,
    };
    Status status = Status::NoSkin;
    std::string message;
    Skin skin; // when Loaded
};

StoredSkinResult ReadStoredSkin(std::span<const std::uint8_t> stored,
                                const SkinReadOptions& options = {});

// The same for a skin file without its length word.
StoredSkinResult ReadSkinFile(std::span<const std::uint8_t> file,
                              const SkinReadOptions& options = {});

// The skin of an archive already unpacked; `notes` lists description references left out.
StoredSkinResult LoadSkin(const SkinArchive& archive, std::vector<std::string>* notes = nullptr);

// Unpacks a skin file to its archive (any version word).
Expected<SkinArchive> UnpackSkinFile(std::span<const std::uint8_t> file,
                                     const SkinReadOptions& options = {});

// Writing, for skinpack: archive -> skin file -> stored skin.
Expected<std::vector<std::uint8_t>> PackSkinFile(const SkinArchive& archive);
Expected<std::vector<std::uint8_t>> MakeStoredSkin(std::span<const std::uint8_t> skinFile);

// The skin file inside a stored skin: the N bytes after the length word; none when N > 0 but
// fewer bytes follow, or when fewer than 4 bytes are given.
Expected<std::span<const std::uint8_t>> StoredSkinFile(std::span<const std::uint8_t> stored);

} // namespace telvane::skin
