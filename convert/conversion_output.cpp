#include "convert/conversion_output.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <unistd.h>

#include "core/output_file.h"
#include "core/regular_file.h"

namespace zen::convert {

bool writePieces(const std::filesystem::path& base, const core::Conversion& conversion, std::string& error) {
  // Every piece goes to its temporary file first; only when all are complete
  // are they renamed into place, so that a full disk never leaves one piece
  // (a picture) without the others (its second plane).
  const std::vector<std::filesystem::path> paths = piecePaths(base, conversion);
  std::vector<std::unique_ptr<core::OutputFile>> outputs;
  for (std::size_t i = 0; i < conversion.files.size(); ++i) {
    auto& out = *outputs.emplace_back(std::make_unique<core::OutputFile>());
    if (!out.open(paths[i]) || !out.write(conversion.files[i].bytes) || !out.flush()) {
      error = "cannot write " + paths[i].string() + ": " + out.errorText();
      return false;  // the temporary files go with `outputs`
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (!outputs[i]->commit()) {
      error = "cannot write " + paths[i].string() + ": " + outputs[i]->errorText();
      std::error_code ec;
      for (std::size_t j = 0; j < i; ++j) std::filesystem::remove(paths[j], ec);  // none without the others
      return false;
    }
  for (std::size_t i = conversion.files.size(); i < paths.size(); ++i) {
    std::error_code ec;
    if (std::filesystem::remove(paths[i], ec); ec) {
      error = "cannot remove the stale " + paths[i].string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

std::vector<std::filesystem::path> piecePaths(const std::filesystem::path& base, const core::Conversion& conversion) {
  std::vector<std::filesystem::path> paths;
  for (const core::OutputPiece& piece : conversion.files) paths.emplace_back(base.string() + piece.suffix);
  for (const std::string& suffix : conversion.stale) paths.emplace_back(base.string() + suffix);
  return paths;
}

bool OutputClaims::claim(const std::vector<std::filesystem::path>& outputs, const std::string& input,
                         std::string& error) {
  std::vector<std::string> keys;
  for (const std::filesystem::path& output : outputs) {
    std::error_code ec;
    keys.push_back(std::filesystem::absolute(output, ec).lexically_normal().string());
  }
  std::lock_guard lock(m_mutex);
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (const auto taken = m_owners.find(keys[i]); taken != m_owners.end() && taken->second != input) {
      error = "not written: " + outputs[i].string() + " is also the output of " + taken->second;
      return false;
    }
  for (const std::string& key : keys) m_owners.emplace(key, input);
  return true;
}

}  // namespace zen::convert
