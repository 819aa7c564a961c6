#pragma once
// The standard picture handler: BMP, GIF, JPEG and TGA files that carry no
// resource header. It recognises a picture by its first bytes, names it and
// reads its size, draws it into the explorer's preview and saves GIF, JPEG
// and TGA pictures as 24-bit BMP files.
//
// TGA pictures go through the handler's one CTGAFile; BMP, GIF and JPEG
// pixels come from the picture decoder the program lends (none: they are
// recognised and named but not drawn or saved). The preview always takes
// the size of the pixels it is given, never a size read from a header.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ports/handler_services.h"
#include "core/ports/picture.h"
#include "core/ports/picture_decoder.h"
#include "core/regular_file.h"
#include "images/picture_kind.h"
#include "images/tga_file.h"

namespace zen::images {

class CImageFiles {
 public:
  // `decoder` may be null. `tgaAllocationLimit` may be lowered (tests, fuzzing).
  CImageFiles(core::HandlerServices services, core::PictureDecoder* decoder,
              std::uint64_t tgaAllocationLimit = kTgaAllocationLimit);

  // True when the file is a picture this handler knows. The same path as last
  // time answers the first answer again without reading the file, while the
  // path still names the same, unchanged file.
  bool Initialize(const std::string& lpPathName);
  // Resizes `preview` to the picture's size and draws it; true when drawn.
  bool Show(core::Picture* preview);
  // Saves the picture as a 24-bit BMP through the shared save dialog: true
  // when written, when the user declined to replace a file, or when the
  // picture is not one that can be saved; false when cancelled or failed.
  bool SaveAs();

  std::string Information() { return m_sName; }
  std::string Name() { return m_sName; }
  std::string Extension() { return m_sExtension; }
  bool IsAble2Show() const { return m_bShow; }
  bool IsAble2Save() const { return m_bSave; }
  std::int32_t Width() const { return m_lWidth; }
  std::int32_t Height() const { return m_lHeight; }
  PictureKind Kind() const { return m_eKind; }

  // The name the save dialog proposes for `path`: its file name with every
  // "." followed by the path's extension replaced by ".bmp".
  static std::string suggestedBmpName(const std::string& path);

 private:
  // The pixels to save: the TGA reader's picture, or the decoded one.
  bool picturePixels(std::int32_t& width, std::int32_t& height, std::span<const core::Rgb>& pixels);
  CTGAFile& tgaReader();

  core::HandlerServices m_services;
  core::PictureDecoder* m_decoder;
  std::uint64_t m_tgaAllocationLimit;
  std::int32_t m_lWidth = 0;
  std::int32_t m_lHeight = 0;
  std::string m_sPath;
  bool m_bHavePath = false;  // the first Initialize has run
  std::optional<core::FileStamp> m_stamp;  // what the path named when it was read
  PictureKind m_eKind = PictureKind::Tga;
  bool m_bRecognised = false, m_bShow = false, m_bSave = false;
  std::string m_sName;
  std::string m_sExtension;
  std::unique_ptr<CTGAFile> m_oTga;
  std::optional<core::DecodedPicture> m_decoded;  // what Show drew of a BMP, GIF or JPEG
};

}  // namespace zen::images
