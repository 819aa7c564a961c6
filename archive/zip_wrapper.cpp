/*
 * Writes one PAK member to disk, either raw or as the fixed one-member ZIP wrapper around its
 * implode stream. ExtractMember checks the name, reads the packed bytes through readMemberData,
 * and checks that the destination is not the archive itself. When the packed and original sizes
 * are equal, the bytes are written unchanged. Otherwise the CRC comes from explodedCrc32 and the
 * bytes are laid out by buildZipWrapper, which checks nothing and uses the CRC as given.
 */
#include "archive/zip_wrapper.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "archive/explode.h"
#include "archive/path_helpers.h"
#include "core/little_endian.h"
#include "core/output_file.h"

namespace zen::archive {

using core::putU16le;
using core::putU32le;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A failed fopen gives a null File, which callers test; a non-null one is closed on every return
// path.
File openFile(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode), &std::fclose); }

template <std::size_t N>
void put(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, N>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void putCrc(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t crc) {
  // Overwrites four template bytes in place, low byte first, so `out` must already hold them.
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// The member's packed bytes, or nothing when they are not all in the archive.
std::optional<std::vector<std::uint8_t>> readMemberData(const std::string& pakPath, std::int32_t offset,
                                                        std::int32_t packedSize) {
  File pak = openFile(pakPath, "rb");
  // Negative offsets or sizes are refused before any arithmetic on them.
  if (!pak || offset < 0 || packedSize < 0) return std::nullopt;
  if (std::fseek(pak.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(pak.get());
  // The sum is taken in 64 bits; an offset of 100 with 50 bytes in a 120-byte file reaches 150 and
  // is refused.
  if (size < 0 || static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(packedSize) >
                      static_cast<std::uint64_t>(size))
    return std::nullopt;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(packedSize));
  // A member of zero bytes skips the read and yields an empty vector.
  if (std::fseek(pak.get(), offset, SEEK_SET) != 0 ||
      (!data.empty() && std::fread(data.data(), 1, data.size(), pak.get()) != data.size()))
    return std::nullopt;
  return data;
}

}  // namespace

std::uint32_t explodedCrc32(std::span<const std::uint8_t> stream, std::uint32_t originalSize) {
  MemoryStream source(stream);
  uLong crc = crc32(0L, Z_NULL, 0);
  // Allowing one byte more than stated lets a stream that runs on show as produced above
  // originalSize, which fails the test below.
  const ExplodeResult result = explodeStream(source, std::uint64_t{originalSize} + 1, [&](auto block) {
    crc = crc32(crc, block.data(), static_cast<uInt>(block.size()));
    return true;
  });
  const bool clean = result.state == tcExploder::State::EndMark && result.produced == originalSize &&
                     !result.copiedFromBeforeStart;
  // The decoder accepts a CRC of 0 on an imploded member, so a wrapper whose stream is not clean
  // can still be opened.
  return clean ? static_cast<std::uint32_t>(crc) : 0;
}

std::vector<std::uint8_t> buildZipWrapper(std::string_view name, std::span<const std::uint8_t> stream,
                                          std::uint32_t originalSize, std::uint32_t crc32) {
  const auto n = static_cast<std::uint32_t>(name.size());
  const auto packed = static_cast<std::uint32_t>(stream.size());
  std::vector<std::uint8_t> out;
  // The local part is 30 + n + P bytes, the central header 46 + n and the end record 22, giving 98
  // + 2n + P.
  out.reserve(98 + 2 * name.size() + stream.size());

  put(out, ZipLocalHead);
  putCrc(out, 14, crc32);
  putU32le(out, packed);
  putU32le(out, originalSize);
  putU32le(out, n);  // name length and an empty extra field
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), stream.begin(), stream.end());

  // This position is also the directory offset, 30 + n + P, that the end record gives.
  const std::size_t central = out.size();
  put(out, ZipCentralHead);
  putCrc(out, central + 16, crc32);
  putU32le(out, packed);
  putU32le(out, originalSize);
  // 20 template bytes, two u32 sizes, this u16 and the 16-byte tail make the 46-byte central
  // header.
  putU16le(out, static_cast<std::uint16_t>(n));
  put(out, ZipCentralTail);
  out.insert(out.end(), name.begin(), name.end());

  put(out, ZipEndHead);
  putU32le(out, 46 + n);
  putU32le(out, 30 + n + packed);
  // A comment length of zero ends the 22-byte end record.
  putU16le(out, 0);
  return out;
}

bool ExtractMember(const std::string& destDir, const std::string& pakPath, const std::string& memberName,
                   std::int32_t packedSize, std::int32_t originalSize, std::int32_t memberOffset) {
  std::string whyNot;
  // The reason is discarded.
  return ExtractMember(destDir, pakPath, memberName, packedSize, originalSize, memberOffset, whyNot);
}

bool ExtractMember(const std::string& destDir, const std::string& pakPath, const std::string& memberName,
                   std::int32_t packedSize, std::int32_t originalSize, std::int32_t memberOffset,
                   std::string& whyNot) {
  auto refuse = [&](std::string why) {
    whyNot = std::move(why);
    return false;
  };
  // Both name checks come before any file is opened.
  if (!isPlainFileName(memberName)) return refuse("unsafe name");
  if (memberName.size() > kZipMaxNameLength) return refuse("name too long for a ZIP wrapper");
  const auto data = readMemberData(pakPath, memberOffset, packedSize);
  if (!data) return refuse("data outside the archive, or the archive cannot be read");

  const std::string ownPath = destDir + memberName;
  const std::string wrapperPath = ownPath + ".zip";
  // A member never replaces the archive it comes from.
  if (isSameFile(ownPath, pakPath) || isSameFile(wrapperPath, pakPath)) return refuse("it would replace the archive");
  std::string systemReason;
  // Equal sizes are treated as a stored member, written as it stands; on failure the system's
  // reason is passed on.
  if (packedSize == originalSize)
    return core::writeWholeFile(ownPath, *data, &systemReason) || refuse(systemReason);

  const auto unsignedSize = static_cast<std::uint32_t>(originalSize);
  const auto wrapper = buildZipWrapper(memberName, *data, unsignedSize, explodedCrc32(*data, unsignedSize));
  // The wrapper is written first, so a failed write leaves any existing destDir + name untouched.
  if (!core::writeWholeFile(wrapperPath, wrapper, &systemReason)) return refuse(systemReason);
  // The wrapper stands for the member now: an older copy of the member goes,
  // if it is a file or a link. A folder of that name is no copy, and stays.
  std::error_code ec;
  // symlink_status looks at a link itself rather than its target, so only the link is removed.
  // Errors from the removal are ignored, and the extraction still counts as done.
  const auto type = std::filesystem::symlink_status(ownPath, ec).type();
  if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink)
    std::filesystem::remove(ownPath, ec);
  return true;
}

}  // namespace zen::archive
