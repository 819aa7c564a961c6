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

MemberPages::MemberPages(const std::string& archivePath, archive::PakEntry entry, std::size_t window)
    : m_entry(std::move(entry)) {
  m_archive.open(archivePath);  // one that cannot be opened reads as zeros
  if (!m_entry.isStored()) {
    m_window.resize(window);
    m_block.resize(std::min(window, kAhead));
  }
}

MemberPages::~MemberPages() = default;

std::uint64_t MemberPages::size() const { return static_cast<std::uint64_t>(std::max(m_entry.originalSize, 0)); }

void MemberPages::startDecoder() {
  m_exploder.reset();
  m_bits.reset();
  m_stream = std::make_unique<ArchiveStream>(m_archive, static_cast<std::uint64_t>(m_entry.offset));
  m_bits = std::make_unique<archive::tcBitstream>(*m_stream);
  m_exploder = std::make_unique<archive::tcExploder>(*m_bits);  // reads the header
  m_produced = 0;
  ++m_starts;
}

void MemberPages::decodeTo(std::uint64_t end) {
  // Through a block of its own: the decoder may write scratch bytes past what
  // it counts as produced (matches are copied in whole words), which in the
  // window would be the oldest bytes still to be shown.
  while (m_produced < end && m_exploder->state() == archive::tcExploder::State::Running) {
    std::size_t got = 0;
    const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(m_block.size(), end - m_produced));
    m_exploder->Explode(m_block.data(), got, limit);
    for (std::size_t done = 0; done < got;) {  // at most two pieces: the window is circular
      const auto at = static_cast<std::size_t>(m_produced % m_window.size());
      const std::size_t piece = std::min(got - done, m_window.size() - at);
      std::memcpy(m_window.data() + at, m_block.data() + done, piece);
      done += piece;
      m_produced += piece;
    }
  }
}

std::size_t MemberPages::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t count = 0;
  if (offset < size()) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size() - offset));
    if (m_entry.isStored()) {
      count = m_archive.read(static_cast<std::uint64_t>(m_entry.offset) + offset, into.first(wanted));
    } else if (wanted <= m_window.size()) {
      const std::uint64_t windowStart = m_produced - std::min<std::uint64_t>(m_produced, m_window.size());
      if (!m_exploder || offset < windowStart) startDecoder();
      // A page ahead takes a little more with it, so that paging down does
      // not stop the decoder at every page; never so much that the page
      // leaves the window.
      std::uint64_t target = offset + wanted;
      if (target > m_produced) {
        const std::uint64_t ahead = m_produced + std::min<std::size_t>(m_window.size() / 4, kAhead);
        target = std::min(size(), std::max(target, std::min(ahead, offset + m_window.size())));
      }
      decodeTo(target);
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
