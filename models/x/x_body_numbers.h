#pragma once
// The numbers of one `.x` object's body (x_objects.h), walked in order by the
// readers of its templates. Every count is checked against the numbers still
// there, so a body that claims more than it holds is refused before anything
// is allocated for it.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/geometry.h"

namespace zen::models {

class XBodyNumbers {
 public:
  explicit XBodyNumbers(const std::vector<double>& n) : m_n(n) {}
  std::size_t left() const { return m_n.size() - m_at; }
  std::optional<double> real() {
    if (m_at == m_n.size()) return std::nullopt;
    return m_n[m_at++];
  }
  // A whole number below `limit`.
  std::optional<std::uint32_t> whole(std::uint64_t limit = UINT32_MAX) {
    const auto v = real();
    if (!v || *v < 0 || *v >= static_cast<double>(limit) || *v != std::floor(*v)) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
  }
  // A count of items of at least `size` numbers each that the body still holds.
  std::optional<std::uint32_t> count(std::size_t size) { return whole(left() / size + 1); }
  // A 4x4 matrix of 16 numbers, row by row.
  std::optional<Matrix4> matrix() {
    if (left() < 16) return std::nullopt;
    Matrix4 m;
    for (float& v : m.m) v = static_cast<float>(*real());
    return m;
  }

 private:
  const std::vector<double>& m_n;
  std::size_t m_at = 0;
};

}  // namespace zen::models
