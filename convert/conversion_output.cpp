#include "convert/conversion_output.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "core/output_file.h"
#include "core/regular_file.h"

namespace zen::convert {

namespace {

// The file a piece replaces, kept under a second name (a hard link in the
// same folder) until every piece is in place, so that a piece that cannot
// be put in place lets the earlier ones be taken back to the old files.
class KeptOldFile {
 public:
  explicit KeptOldFile(const std::filesystem::path& path) : m_path(path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;  // no old file: taking back removes the new one
    m_hadOldFile = true;
    if (S_ISDIR(st.st_mode)) return;  // a folder stays: the rename over it fails
    for (unsigned n = 0; n < 100; ++n) {
      std::filesystem::path kept = path.string() + ".zold" + std::to_string(::getpid()) + "_" + std::to_string(n);
      if (::link(path.c_str(), kept.c_str()) == 0) {
        m_kept = std::move(kept);
        return;
      }
      if (errno != EEXIST) return;  // a file system without hard links: the old file cannot come back
    }
  }
  KeptOldFile(const KeptOldFile&) = delete;
  KeptOldFile& operator=(const KeptOldFile&) = delete;
  ~KeptOldFile() {
    if (!m_kept.empty()) ::unlink(m_kept.c_str());
  }
  // After the new piece was put in place: the old file back, or no file
  // where there was none. A new piece over an old file that could not be
  // kept stays: it is whole, and removing it would lose both.
  void takeBack() {
    if (!m_hadOldFile) {
      ::unlink(m_path.c_str());
    } else if (!m_kept.empty() && ::rename(m_kept.c_str(), m_path.c_str()) == 0) {
      m_kept.clear();
    }
  }

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_kept;
  bool m_hadOldFile = false;
};

}  // namespace

bool writePieces(const std::filesystem::path& base, const core::Conversion& conversion, std::string& error) {
  // Every piece goes to its temporary file first; only when all are complete
  // are they renamed into place, so that a full disk never leaves one piece
  // (a picture) without the others (its second plane). The files they
  // replace are kept until the last is in place: a piece that cannot be put
  // in place (a folder of its name) leaves the earlier export as it was.
  const std::vector<std::filesystem::path> paths = piecePaths(base, conversion);
  std::vector<std::unique_ptr<core::OutputFile>> outputs;
  for (std::size_t i = 0; i < conversion.files.size(); ++i) {
    auto& out = *outputs.emplace_back(std::make_unique<core::OutputFile>());
    if (!out.open(paths[i]) || !out.write(conversion.files[i].bytes) || !out.flush()) {
      error = "cannot write " + paths[i].string() + ": " + out.errorText();
      return false;  // the temporary files go with `outputs`
    }
  }
  std::vector<std::unique_ptr<KeptOldFile>> kept;
  for (std::size_t i = 0; i < outputs.size(); ++i) kept.push_back(std::make_unique<KeptOldFile>(paths[i]));
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (!outputs[i]->commit()) {
      error = "cannot write " + paths[i].string() + ": " + outputs[i]->errorText();
      for (std::size_t j = 0; j < i; ++j) kept[j]->takeBack();  // none without the others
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
