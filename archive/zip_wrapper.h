#pragma once
// The one-member ZIP archive that carries an imploded PAK member unchanged
// (compression method 10, DCL implode), so that a ZIP tool that knows the
// method can restore it. Its layout is fixed: four byte templates around the
// member's name, sizes and stream. Total length 98 + 2n + P bytes.
//
//   0            local header: ZipLocalHead, P, U, n (u32: name length + empty extra), name
//   30+n         the P bytes of the implode stream
//   30+n+P       central header: ZipCentralHead, P, U, n (u16), ZipCentralTail, name
//   76+2n+P      end record: ZipEndHead, 46+n, 30+n+P, 0 (u16)
//
// Both CRC-32 fields (template bytes 14..17 and 16..19) carry the CRC-32 of
// the exploded member when its stream explodes cleanly to U bytes, else 0.
// A stream that copies from before its first byte is not clean.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zen::archive {

inline constexpr std::array<std::uint8_t, 18> ZipLocalHead{0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x0A,
                                                            0x00, 0x60, 0x09, 0x41, 0x22, 0x00, 0x00, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 20> ZipCentralHead{0x50, 0x4B, 0x01, 0x02, 0x14, 0x00, 0x14,
                                                              0x00, 0x00, 0x00, 0x0A, 0x00, 0x60, 0x09,
                                                              0x41, 0x22, 0x00, 0x00, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 16> ZipCentralTail{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                              0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 12> ZipEndHead{0x50, 0x4B, 0x05, 0x06, 0x00, 0x00,
                                                          0x00, 0x00, 0x01, 0x00, 0x01, 0x00};

// The central directory size (46 + n) is a signed 16-bit number in the
// layout: longer names cannot be wrapped.
inline constexpr std::size_t kZipMaxNameLength = 32721;

// CRC-32 of what `stream` explodes to, when it explodes cleanly (header
// accepted, no copy from before the first byte, end mark right after exactly
// `originalSize` bytes); else 0.
std::uint32_t explodedCrc32(std::span<const std::uint8_t> stream, std::uint32_t originalSize);

// The wrapper's bytes. `name` must be at most kZipMaxNameLength bytes.
std::vector<std::uint8_t> buildZipWrapper(std::string_view name, std::span<const std::uint8_t> stream,
                                          std::uint32_t originalSize, std::uint32_t crc32);

// Writes one member of the archive `pakPath` into `destDir` (which ends with
// a separator and is joined to the name as it stands): a stored member as
// destDir + name, an imploded one as the ZIP wrapper destDir + name + ".zip"
// (an existing file or link destDir + name is deleted once the wrapper is
// in place; a folder of that name stays). Existing files and links at the
// destination are replaced as names, never written through. False, with
// nothing touched, when the name is not a plain file name or too long to
// wrap, when the member's data cannot be read, or when the destination is
// the archive itself; false also when writing fails (a folder in the way,
// no room), and the old file then stays as it was.
bool ExtractMember(const std::string& destDir, const std::string& pakPath, const std::string& memberName,
                   std::int32_t packedSize, std::int32_t originalSize, std::int32_t memberOffset);
// The same, with the reason of a failure in `whyNot` (the system's words
// where the system refused a read or a write).
bool ExtractMember(const std::string& destDir, const std::string& pakPath, const std::string& memberName,
                   std::int32_t packedSize, std::int32_t originalSize, std::int32_t memberOffset,
                   std::string& whyNot);

}  // namespace zen::archive
