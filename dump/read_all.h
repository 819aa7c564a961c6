#pragma once
// A text file read whole for the report pane, which shows it in place of the
// dump: every byte of the file, or the number of the error that stopped it.

#include <cstdint>
#include <string>

namespace zen::dump {

// Largest file readAll takes into memory; a longer one gives EFBIG's number.
inline constexpr std::uint64_t kReadAllLimit = std::uint64_t{256} << 20;

// The whole file as text, one Latin-1 character per byte (zero bytes
// included), or the errno of the failure written in decimal. Every ":\\"
// in the name becomes ":\" first, in the caller's variable too.
std::string readAll(std::string& fileName);

}  // namespace zen::dump
