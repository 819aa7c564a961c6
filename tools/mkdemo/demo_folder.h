#pragma once
// The demo game installation: PAK archives of imploded and stored members,
// loose copies of some members, standard pictures, a WAV file, a text file
// and a few files the explorer recognises only in part or not at all.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zen::mkdemo {

struct DemoFile {
  std::string path;  // relative to the demo folder
  std::vector<std::uint8_t> bytes;
};

std::vector<DemoFile> demoFiles();

// Writes every demo file below `folder`; empty on success, else a message.
std::string writeDemoFolder(const std::filesystem::path& folder);

}  // namespace zen::mkdemo
