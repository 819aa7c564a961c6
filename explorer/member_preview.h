#pragma once
// The archive member the member list's current row names, decoded in memory
// off the user-interface thread and then treated as a loose file: decoding
// goes into an anonymous in-memory file (memfd), whose /proc/self/fd path
// the handlers, the dump and the picture reader open as they open any file.
// Nothing is written to disk, and the decoded member is held once, in that
// file. A member larger than kMaxHeld is never held: the file takes its
// first kHeadHeld bytes (for its class), which are delivered as soon as they
// are decoded; the dump reads its pages as it asks for them (MemberPages),
// while the decoding goes on to its end to check the stream (checked()).
//
// A new selection stops the decoding of the one before; only the last
// selection's result is delivered.

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <string>

#include "archive/pak_directory.h"
#include "archive/pak_edit.h"
#include "core/ports/handler_services.h"
#include "explorer/file_classification.h"
#include "explorer/memory_file.h"

namespace zen::core {
class CVeskFiles;
}
namespace zen::images {
class CImageFiles;
}

namespace zen::explorer {

class PagesInBackground;
class QtPictureDecoder;

struct DecodedMember {
  archive::PakEntry entry;
  SharedFd file;          // the decoded bytes, from offset 0 on
  std::uint64_t size = 0; // how many there are
  std::string problem;    // what went wrong, for the user; "" when the member decoded whole
  // A member larger than kMaxHeld: its pages, read as they are asked for;
  // `file` then holds only its head.
  std::shared_ptr<PagesInBackground> pages;
};

class MemberPreview final : public QObject {
  Q_OBJECT
 public:
  // The largest member held in memory, and what is held of a larger one.
  static constexpr std::uint64_t kMaxHeld = std::uint64_t{256} << 20;
  static constexpr std::uint64_t kHeadHeld = std::uint64_t{1} << 20;

  explicit MemberPreview(core::HandlerServices services, QObject* parent = nullptr);
  ~MemberPreview() override;  // stops the decoding and waits for it

  // Starts decoding `entry` of the archive at `archivePath`.
  void select(const std::string& archivePath, archive::PakEntry entry);
  // Starts making `content`, the unsaved new content of member `name` (read
  // from its file or made by its conversion), to be shown as a member is.
  void selectContent(const std::string& name, archive::MemberContent content);
  // Stops the decoding in progress and forgets the member shown.
  void clear();

  const DecodedMember& current() const { return m_current; }
  // The selected member has been decoded (current() holds it).
  bool ready() const { return m_ready; }
  // Asks for the member to be previewed once it is decoded; a new selection forgets it.
  void setPreviewWanted(bool wanted) { m_previewWanted = wanted; }
  bool previewWanted() const { return m_previewWanted; }
  // The handlers that know the decoded member (after classify()).
  core::CVeskFiles& registry() { return *m_registry; }
  images::CImageFiles& pictures() { return *m_pictures; }
  // What the decoded member is, by the rules of file selection.
  FileClass classify();

 signals:
  // The selected member has been decoded (whole or not): current() holds it.
  void decoded();
  // A member larger than kMaxHeld has been decoded to its end (current().problem says how it went).
  void checked();

 private:
  void deliver(std::uint64_t job, DecodedMember member);
  void deliverCheck(std::uint64_t job, std::string problem);

  core::HandlerServices m_services;
  QThreadPool m_pool;
  std::uint64_t m_job = 0;  // the selection whose result is wanted
  std::shared_ptr<std::atomic<bool>> m_stop;
  DecodedMember m_current;
  bool m_ready = false;
  bool m_previewWanted = false;
  std::unique_ptr<core::CVeskFiles> m_registry;
  std::unique_ptr<QtPictureDecoder> m_decoder;
  std::unique_ptr<images::CImageFiles> m_pictures;
};

}  // namespace zen::explorer
