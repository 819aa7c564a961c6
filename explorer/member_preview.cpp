/*
 * Decodes the chosen member on a pool of one thread into an in-memory file and passes the result
 * to the object's own thread through queued calls. Each selection raises m_job and gets a new stop
 * flag. clear() sets the old flag, and deliver() and deliverCheck() drop any result whose job is
 * no longer current. A large member arrives twice: first its head through deliver(), then the
 * problem text from decoding it to the end through deliverCheck().
 */
#include "explorer/member_preview.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "archive/member_decoding.h"
#include "core/output_file.h"
#include "core/regular_file.h"
#include "core/vesk_files.h"
#include "core/whole_file.h"
#include "explorer/member_pages.h"
#include "explorer/pages_in_background.h"
#include "explorer/picture_decoding/qt_picture_decoder.h"
#include "explorer/resource_handlers/resource_handlers.h"
#include "images/image_files.h"

namespace zen::explorer {
namespace {

// Decodes the member into a new in-memory file; runs on a worker thread. A
// member larger than kMaxHeld is given to `headDecoded` once its head is in
// the file, and then decoded on to its end without being kept (a stored
// member needs no check: its bytes lie in the archive).
DecodedMember decode(const std::string& archivePath, archive::PakEntry entry, const std::atomic<bool>& stop,
                     const std::function<void(const DecodedMember&)>& headDecoded) {
  DecodedMember member;
  member.entry = std::move(entry);
  std::uint64_t archiveSize = 0;
  const int archiveFd = core::openRegularFile(archivePath, &archiveSize);
  if (archiveFd < 0) {
    member.problem = "The archive cannot be read: " + core::systemErrorText(errno);
    return member;
  }
  // Closing the FILE through this pointer also closes the descriptor, so only a failed fdopen
  // needs the close by hand.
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
  // originalSize is signed: zero or negative counts as not large.
  const bool large = member.entry.originalSize > 0 &&
                     static_cast<std::uint64_t>(member.entry.originalSize) > MemberPreview::kMaxHeld;
  // MemberPages keeps its own duplicate of the descriptor, so the pages outlive this FILE. When
  // the member's data does not lie within the archive, a large member gets no pages, only its
  // head.
  if (large && archive::memberDataInArchive(member.entry, archiveSize))
    member.pages = std::make_shared<PagesInBackground>(std::make_unique<MemberPages>(::fileno(archive.get()), member.entry));
  const std::uint64_t held = large ? MemberPreview::kHeadHeld : MemberPreview::kMaxHeld;
  bool writeFailed = false, headGiven = false;
  const archive::MemberDecodeResult result =
      archive::decodeMember(archive.get(), archiveSize, member.entry, [&](std::span<const std::uint8_t> block) {
        if (stop) return false;
        // With held at 1 MiB (1,048,576), 1,040,000 bytes written and a 65,536-byte block, room is
        // 8,576. Once the size reaches held, room is 0 and later blocks are passed over unwritten.
        const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), held - member.size));
        if (room && !writeAll(member.file.get(), block.first(room))) return !(writeFailed = true);
        member.size += room;
        if (!large || headGiven || member.size < held) return true;
        headGiven = true;
        headDecoded(member);
        // A stored member returns false here because its bytes need no check; an imploded one goes
        // on to its end.
        return !member.entry.isStored();
      });
  // A stopped job sets no problem, since its result is never delivered.
  if (stop) return member;
  if (writeFailed) member.problem = "No memory for the member: " + core::systemErrorText(errno);
  else member.problem = archive::memberDecodeMessage(result, member.entry, archiveSize);
  return member;
}

// New content not yet in the archive, into a new in-memory file.
DecodedMember makeContent(const std::string& name, const archive::MemberContent& content) {
  DecodedMember member;
  std::vector<std::uint8_t> bytes;
  std::string problem;
  const bool made = content.isFile() ? core::readFileLimited(content.path(), MemberPreview::kMaxHeld, bytes, problem)
                                     : content.make(bytes, problem);
  if (!made) {
    member.problem = problem;
    // On failure an empty file is still delivered, carrying the problem.
    bytes.clear();
  }
  // Clamped because the entry's sizes are 32-bit.
  const auto size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  member.entry = {name, 0, size, size};
  member.file = newMemoryFile("member");
  if (member.file.get() < 0 || !writeAll(member.file.get(), bytes)) {
    member.problem = "No memory for the member: " + core::systemErrorText(errno);
    return member;
  }
  member.size = bytes.size();
  return member;
}

}  // namespace

MemberPreview::MemberPreview(core::HandlerServices services, QObject* parent)
    : QObject(parent), m_services(services) {
  // With one thread, a new job waits behind the old one, and the old one has already been told to
  // stop.
  m_pool.setMaxThreadCount(1);
}

MemberPreview::~MemberPreview() {
  clear();
  // Queued jobs capture `this`, so they must finish before the members go.
  m_pool.waitForDone();
}

void MemberPreview::clear() {
  if (m_stop) *m_stop = true;
  // The worker holds its own reference to the flag, so dropping this one leaves the flag it reads
  // intact.
  m_stop.reset();
  // Deliveries already queued for the old job now fail the job check.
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
    // The window's thread takes the result, unless the preview has gone (the
    // functor, and with it the in-memory file, is then dropped).
    auto give = [this, job](DecodedMember member) {
      QMetaObject::invokeMethod(
          this, [this, job, member = std::move(member)]() mutable { deliver(job, std::move(member)); },
          Qt::QueuedConnection);
    };
    bool headGiven = false;
    // Runs on the worker thread, inside decode().
    DecodedMember member = decode(archivePath, std::move(entry), *stop, [&](const DecodedMember& head) {
      headGiven = true;
      give(head);
    });
    if (*stop) return;
    // A member that is not large, or that ends before its head fills, arrives whole in one
    // delivery.
    if (!headGiven) return give(std::move(member));
    QMetaObject::invokeMethod(
        this, [this, job, problem = std::move(member.problem)]() mutable { deliverCheck(job, std::move(problem)); },
        Qt::QueuedConnection);
  });
}

void MemberPreview::selectContent(const std::string& name, archive::MemberContent content) {
  clear();
  m_stop = std::make_shared<std::atomic<bool>>(false);
  const std::uint64_t job = m_job;
  m_pool.start([this, job, name, content = std::move(content), stop = m_stop] {
    if (*stop) return;
    DecodedMember member = makeContent(name, content);
    if (*stop) return;
    QMetaObject::invokeMethod(
        this, [this, job, member = std::move(member)]() mutable { deliver(job, std::move(member)); },
        Qt::QueuedConnection);
  });
}

void MemberPreview::deliverCheck(std::uint64_t job, std::string problem) {
  if (job != m_job) return;
  // The head's file and pages stay in place; only the problem text is replaced.
  m_current.problem = std::move(problem);
  emit checked();
}

void MemberPreview::deliver(std::uint64_t job, DecodedMember member) {
  if (job != m_job) return;  // another member has been selected since
  m_current = std::move(member);
  m_ready = true;
  emit decoded();
}

FileClass MemberPreview::classify() {
  // Built once, on the first call; registry() and pictures() dereference these pointers, so they
  // need classify() first.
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
