#include "explorer/member_preview.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "archive/member_decoding.h"
#include "core/output_file.h"
#include "core/regular_file.h"
#include "core/vesk_files.h"
#include "explorer/picture_decoding/qt_picture_decoder.h"
#include "explorer/resource_handlers/resource_handlers.h"
#include "images/image_files.h"

namespace zen::explorer {
namespace {

// Decodes the member into a new in-memory file; runs on a worker thread.
DecodedMember decode(const std::string& archivePath, archive::PakEntry entry, const std::atomic<bool>& stop) {
  DecodedMember member;
  member.entry = std::move(entry);
  std::uint64_t archiveSize = 0;
  const int archiveFd = core::openRegularFile(archivePath, &archiveSize);
  if (archiveFd < 0) {
    member.problem = "The archive cannot be read: " + core::systemErrorText(errno);
    return member;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(::fdopen(archiveFd, "rb"), &std::fclose);
  if (!archive) {
    ::close(archiveFd);
    member.problem = "The archive cannot be read: " + core::systemErrorText(errno);
    return member;
  }
  member.file = newMemoryFile("member");
  if (member.file.get() < 0) {
    member.problem = "No memory for the member: " + core::systemErrorText(errno);
    return member;
  }
  bool full = false, writeFailed = false;
  const archive::MemberDecodeResult result =
      archive::decodeMember(archive.get(), archiveSize, member.entry, [&](std::span<const std::uint8_t> block) {
        if (stop) return false;
        const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), MemberPreview::kMaxHeld - member.size));
        if (!writeAll(member.file.get(), block.first(room))) return !(writeFailed = true);
        member.size += room;
        full = room < block.size();
        return !full;
      });
  if (stop) return member;
  if (full) {
    member.problem = "Only the first " + std::to_string(MemberPreview::kMaxHeld >> 20) + " MiB of the member are shown";
  } else if (writeFailed) {
    member.problem = "No memory for the member: " + core::systemErrorText(errno);
  } else {
    member.problem = archive::memberDecodeMessage(result, member.entry, archiveSize);
  }
  return member;
}

}  // namespace

MemberPreview::MemberPreview(core::HandlerServices services, QObject* parent)
    : QObject(parent), m_services(services) {
  m_pool.setMaxThreadCount(1);
}

MemberPreview::~MemberPreview() {
  clear();
  m_pool.waitForDone();
}

void MemberPreview::clear() {
  if (m_stop) *m_stop = true;
  m_stop.reset();
  ++m_job;
  m_current = {};
  m_ready = m_previewWanted = false;
  if (m_registry) m_registry->Forget();
}

void MemberPreview::select(const std::string& archivePath, archive::PakEntry entry) {
  clear();
  m_stop = std::make_shared<std::atomic<bool>>(false);
  const std::uint64_t job = m_job;
  m_pool.start([this, job, archivePath, entry = std::move(entry), stop = m_stop]() mutable {
    if (*stop) return;  // left before its turn came
    DecodedMember member = decode(archivePath, std::move(entry), *stop);
    if (*stop) return;
    // The window's thread takes the result, unless the preview has gone (the
    // functor, and with it the in-memory file, is then dropped).
    QMetaObject::invokeMethod(
        this, [this, job, member = std::move(member)]() mutable { deliver(job, std::move(member)); },
        Qt::QueuedConnection);
  });
}

void MemberPreview::deliver(std::uint64_t job, DecodedMember member) {
  if (job != m_job) return;  // another member has been selected since
  m_current = std::move(member);
  m_ready = true;
  emit decoded();
}

FileClass MemberPreview::classify() {
  if (!m_registry) {
    m_registry = std::make_unique<core::CVeskFiles>();
    registerResourceHandlers(*m_registry, m_services);
    m_decoder = std::make_unique<QtPictureDecoder>();
    m_pictures = std::make_unique<images::CImageFiles>(m_services, m_decoder.get());
  }
  const std::string path = m_current.file.procPath();
  if (path.empty()) return {};
  return classifyFile(path, m_current.entry.name, *m_registry, *m_pictures, nullptr, nullptr);
}

}  // namespace zen::explorer
