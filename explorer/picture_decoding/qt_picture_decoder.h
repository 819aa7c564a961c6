#pragma once
// The picture decoding port done with Qt Gui's image reader: BMP, GIF and
// JPEG files (and whatever else the reader knows by a file's content)
// decoded into RGB pixels. Decoding needs no application object and no
// window system.

#include <optional>
#include <string>

#include "core/ports/picture_decoder.h"

namespace zen::explorer {

class QtPictureDecoder final : public core::PictureDecoder {
 public:
  // Largest picture the reader may allocate, in megabytes; a file whose
  // header asks for more is refused before anything is allocated.
  static constexpr int kAllocationLimitMb = 256;

  explicit QtPictureDecoder(int allocationLimitMb = kAllocationLimitMb) : m_allocationLimitMb(allocationLimitMb) {}

  // Nothing for a file that is missing, no regular file (a FIFO would block
  // the reader), cannot be decoded or is over the allocation limit.
  std::optional<core::DecodedPicture> decode(const std::string& path) override;

 private:
  int m_allocationLimitMb;
};

}  // namespace zen::explorer
