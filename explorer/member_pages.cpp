#include "explorer/member_pages.h"

#include <algorithm>
#include <cstring>

namespace zen::explorer {

std::size_t MemberPages::ArchiveStream::read(std::uint8_t* dst, std::size_t max) {
  const std::uint64_t left = m_file.size() - std::min(m_at, m_file.size());
  const std::size_t got = m_file.read(m_at, {dst, static_cast<std::size_t>(std::min<std::uint64_t>(max, left))});
  m_at += got;
  return got;
}

MemberPages::MemberPages(int archiveFd, archive::PakEntry entry, std::size_t window, std::uint64_t restartEvery)
    : m_entry(std::move(entry)), m_restartEvery(std::max<std::uint64_t>(restartEvery, 1)) {
  m_archive.openDuplicate(archiveFd);  // one that cannot be kept reads as zeros
  if (!m_entry.isStored()) {
    m_window.resize(window);
    m_block.resize(std::min(window, kAhead));
  }
}

MemberPages::~MemberPages() = default;

std::uint64_t MemberPages::size() const { return static_cast<std::uint64_t>(std::max(m_entry.originalSize, 0)); }

std::uint64_t MemberPages::windowStart() const {
  return std::max(m_validFrom, m_produced - std::min<std::uint64_t>(m_produced, m_window.size()));
}

bool MemberPages::holds(std::uint64_t offset, std::size_t count) const {
  if (m_entry.isStored() || offset >= size()) return true;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, size() - offset));
  if (wanted > m_window.size()) return true;  // never read: such a page is no page of this source
  if (!m_exploder || offset < windowStart()) return false;
  return offset + wanted <= m_produced || decoderEnded();
}

std::vector<MemberPages::RestartPoint>::const_iterator MemberPages::firstRestartPointAfter(std::uint64_t offset) const {
  return std::upper_bound(m_restartPoints.begin(), m_restartPoints.end(), offset,
                          [](std::uint64_t at, const RestartPoint& p) { return at < p.produced; });
}

std::uint64_t MemberPages::lastRestartPointAt(std::uint64_t offset) const {
  const auto after = firstRestartPointAfter(offset);
  return after == m_restartPoints.begin() ? 0 : std::prev(after)->produced;
}

void MemberPages::restartBefore(std::uint64_t offset) {
  const auto after = firstRestartPointAfter(offset);
  m_exploder.reset();
  m_bits.reset();
  const auto memberStart = static_cast<std::uint64_t>(m_entry.offset);
  if (after == m_restartPoints.begin()) {
    m_stream = std::make_unique<ArchiveStream>(m_archive, memberStart);
    m_bits = std::make_unique<archive::tcBitstream>(*m_stream);
    m_exploder = std::make_unique<archive::tcExploder>(*m_bits);  // reads the header
    m_produced = 0;
    ++m_starts;
  } else {
    const RestartPoint& point = *std::prev(after);
    m_stream = std::make_unique<ArchiveStream>(m_archive, memberStart + point.bits.sourceBytes);
    m_bits = std::make_unique<archive::tcBitstream>(*m_stream, point.bits);
    m_exploder = std::make_unique<archive::tcExploder>(*m_bits, *point.decoder);
    m_produced = point.produced;
  }
  m_validFrom = m_produced;
}

void MemberPages::keepRestartPoint() {
  if (m_exploder->state() != archive::tcExploder::State::Running) return;
  if (!m_restartPoints.empty() && m_restartPoints.back().produced >= m_produced) return;  // passed again
  m_restartPoints.push_back(
      {m_produced, m_bits->position(), std::make_unique<archive::tcExploder::Snapshot>(m_exploder->snapshot())});
}

void MemberPages::decodeTo(std::uint64_t end) {
  // Through a block of its own: the decoder may write scratch bytes past what
  // it counts as produced (matches are copied in whole words), which in the
  // window would be the oldest bytes still to be shown.
  while (m_produced < end && m_exploder->state() == archive::tcExploder::State::Running) {
    // Every call ends on a restart point when it reaches one, so that the
    // decoder can be taken there.
    const std::uint64_t nextPoint = (m_produced / m_restartEvery + 1) * m_restartEvery;
    const auto limit = static_cast<std::size_t>(
        std::min<std::uint64_t>({m_block.size(), end - m_produced, nextPoint - m_produced}));
    std::size_t got = 0;
    m_exploder->Explode(m_block.data(), got, limit);
    for (std::size_t done = 0; done < got;) {  // at most two pieces: the window is circular
      const auto at = static_cast<std::size_t>(m_produced % m_window.size());
      const std::size_t piece = std::min(got - done, m_window.size() - at);
      std::memcpy(m_window.data() + at, m_block.data() + done, piece);
      done += piece;
      m_produced += piece;
    }
    m_decodedBytes += got;
    if (m_produced == nextPoint) keepRestartPoint();
    if (got == 0) break;
  }
}

void MemberPages::stepToward(std::uint64_t offset, std::size_t count) {
  if (holds(offset, count)) return;
  // Before the window, or past a restart point ahead of the decoder: taken from the last point before the page.
  if (!m_exploder || offset < windowStart() || lastRestartPointAt(offset) > m_produced) return restartBefore(offset);
  // On to the page and a little past it, so that paging down does not stop
  // the decoder at every page; never so far that the page (or those just
  // before it) would leave the window, and at most a block in one step.
  const std::uint64_t pageEnd = offset + std::min<std::uint64_t>(count, size() - offset);
  const std::uint64_t ahead = m_produced + std::min<std::size_t>(m_window.size() / 4, kAhead);
  const std::uint64_t target = std::min(size(), std::max(pageEnd, std::min(ahead, offset + m_window.size())));
  decodeTo(std::min(target, m_produced + m_block.size()));
}

std::size_t MemberPages::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t count = 0;
  if (offset < size()) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size() - offset));
    if (m_entry.isStored()) {
      count = m_archive.read(static_cast<std::uint64_t>(m_entry.offset) + offset, into.first(wanted));
    } else if (wanted <= m_window.size()) {
      while (!holds(offset, wanted)) stepToward(offset, wanted);
      const std::uint64_t end = std::min<std::uint64_t>(offset + wanted, m_produced);
      for (std::uint64_t n = offset; n < end;) {  // at most two pieces: the window is circular
        const std::size_t at = static_cast<std::size_t>(n % m_window.size());
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(end - n, m_window.size() - at));
        std::memcpy(into.data() + (n - offset), m_window.data() + at, piece);
        n += piece;
      }
      count = end > offset ? static_cast<std::size_t>(end - offset) : 0;
    }
  }
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(count), into.end(), std::uint8_t{0});
  return count;
}

}  // namespace zen::explorer
