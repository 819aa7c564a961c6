#pragma once
// The explorer's handler of planar bitmaps: checks the file's header, names
// its size and pixel format, paints a preview of its colour plane and saves
// that preview as a 24-bit BMP file.
//
// The file is read once: the first Show (or a SaveAs before any Show) builds
// the handler's own 8-bit picture of the colour plane, drawn through the
// palette block's third colours or, without a valid palette block, the grey
// ramp; later previews and saves use that picture alone. The second plane
// (byte 1 of each pixel) is split off and dropped: nothing shows or saves it,
// and holding it would double the memory a preview takes.

#include <cstdint>
#include <memory>
#include <string>

#include "core/byte_source.h"
#include "core/ports/handler_services.h"
#include "core/vesk_file.h"
#include "images/bmp_writer.h"
#include "images/indexed_bitmap.h"
#include "images/planar_bitmap.h"

namespace zen::images {

class CBtm final : public core::CVeskFile {
 public:
  // `reading` is the explorer's reading of the format; its allocation limit
  // may be lowered (the fuzz target does).
  explicit CBtm(core::HandlerServices services, ReadOptions reading = kExplorerReading);
  ~CBtm() override;

  // True when the file holds the whole 56-byte bitmap header with the resource
  // magic and the planar bitmap class. The same path again answers as before
  // and reads nothing.
  bool Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) override;
  // Asks for a destination in the shared save dialog, confirms replacing an
  // existing file, and writes the preview as a 24-bit BMP. False when there is
  // nothing to save, the dialog is cancelled or the file cannot be written;
  // true when the user declines to replace a file (nothing written).
  bool SaveAs() override;
  // "PPlanarBitmap : 256x128 (2 Bytes/Pixel)".
  std::string Information() override;
  // Paints the preview into `hDesDC` at (0, 0); false when the file cannot
  // give a picture (pixel block cut short, no positive size) or there is no
  // picture to paint into.
  bool Show(core::Picture* hDesDC) override;
  // The header's width and height; 0 before Initialize.
  std::int32_t Width() override;
  std::int32_t Height() override;
  // Open as: the header's magic and class are not checked; the header must
  // then also give a picture the preview can draw, so that a refusal comes
  // from Initialize, before anything is shown.
  void TrustCallerClass(std::uint32_t classId) override;
  std::string Refusal() override { return m_sRefusal; }

  // The picture half: the bitmap built from the colour plane, its colour
  // table and its colour-table effects. Empty until built.
  IndexedBitmap& Dib() { return m_oDib; }
  const IndexedBitmap& Dib() const { return m_oDib; }
  // The file carries a valid palette block (known once built).
  bool HasPalette() const { return m_bPalette; }
  const BitmapHeader& Header() const { return m_oHeader; }

 private:
  // Reads the pixel and palette blocks and builds the picture; false, with
  // the built flag clear, when the file cannot give one.
  bool build();

  core::HandlerServices m_oServices;
  ReadOptions m_reading;
  core::Picture* m_hDesDC = nullptr;  // held, not used
  core::MemberList* m_oLv = nullptr;  // held, not used
  std::unique_ptr<core::FileSource> m_hFile;
  std::string m_sPath;
  bool m_bLastResult = false;  // what Initialize answered for m_sPath
  std::string m_sRefusal;      // why Initialize or the last build refused the file
  bool m_bBuilt = false;
  bool m_bPalette = false;
  BitmapHeader m_oHeader;
  IndexedBitmap m_oDib;
};

}  // namespace zen::images
