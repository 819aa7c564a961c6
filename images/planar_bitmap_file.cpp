#include "images/planar_bitmap_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "images/palette.h"

namespace zen::images {
namespace {

// Pixels handed over by the reader at a time while the picture is built.
constexpr std::size_t kPiecePixels = std::size_t{1} << 16;

// Something, even a dangling link, already has the name.
bool nameTaken(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Why a reading of the header refuses the file, for the status bar.
std::string refusalOf(ReadStatus status, const BitmapHeader& header, std::uint64_t fileSize) {
  switch (status) {
    case ReadStatus::NotPlanarBitmap:
      return "The header names no planar bitmap (resource magic and class)";
    case ReadStatus::PixelBlockTruncated:
      return "The pixel block is cut short: the header announces " + std::to_string(header.dataSize) +
             " bytes after its 56, the file holds " + std::to_string(fileSize) + " in all";
    case ReadStatus::BadSize:
      return "The picture size " + std::to_string(static_cast<std::int32_t>(header.width)) + "x" +
             std::to_string(static_cast<std::int32_t>(header.height)) + " is not one the preview can draw";
    case ReadStatus::Ok: break;
  }
  return {};
}

}  // namespace

CBtm::CBtm(core::HandlerServices services, ReadOptions reading) : m_oServices(services), m_reading(reading) {}

CBtm::~CBtm() = default;

bool CBtm::Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) {
  m_hDesDC = hDesDC;
  m_oLv = oLv;
  if (lpPathName == m_sPath) return m_bLastResult;

  // A new file: nothing of the previous one answers for it. The picture built
  // from the previous file stays until the next one is built.
  m_bBuilt = false;
  m_bPalette = false;
  m_bLastResult = false;
  m_sRefusal.clear();
  m_sPath = lpPathName;
  m_oHeader = {};
  m_hFile.reset();

  auto file = std::make_unique<core::FileSource>(lpPathName);
  if (!file->isOpen()) return false;
  // The whole header must be there: a short one is refused, not padded.
  std::array<std::uint8_t, kBitmapHeaderSize> head;
  if (file->read(0, head) < head.size()) {
    m_sRefusal = "The file is shorter than a planar bitmap header (56 bytes)";
    return false;
  }
  m_oHeader = readBitmapHeader(head);
  if (!m_reading.trustIdentity && !m_oHeader.isPlanarBitmap()) {
    m_sRefusal = refusalOf(ReadStatus::NotPlanarBitmap, m_oHeader, file->size());
    return false;
  }
  if (m_reading.trustIdentity) {
    const ReadStatus status = readBitmapLayout(*file, m_reading).status;
    if (status != ReadStatus::Ok) {
      m_sRefusal = refusalOf(status, m_oHeader, file->size());
      return false;
    }
  }
  m_hFile = std::move(file);  // stays open for Show
  m_bLastResult = true;
  return true;
}

void CBtm::TrustCallerClass(std::uint32_t) {
  m_reading.trustIdentity = true;
  m_sPath.clear();  // the next Initialize reads the file again
}

std::string CBtm::Information() {
  return "PPlanarBitmap : " + std::to_string(Width()) + "x" + std::to_string(Height()) + " (" +
         std::to_string(static_cast<std::int32_t>(m_oHeader.bytesPerPixel)) + " Bytes/Pixel)";
}

std::int32_t CBtm::Width() { return static_cast<std::int32_t>(m_oHeader.width); }
std::int32_t CBtm::Height() { return static_cast<std::int32_t>(m_oHeader.height); }

bool CBtm::build() {
  // The explorer's reading: the palette block decides the colours, the
  // picture is exactly width × height pixels, a pixel block that the file
  // cuts short is refused, and pixels whose bytes the block does not hold
  // (a data size below width × height × bytes per pixel) are 0. Sizes go
  // through the reader's limit before anything is allocated.
  const BitmapLayout layout = readBitmapLayout(*m_hFile, m_reading);
  if (layout.status != ReadStatus::Ok) {
    m_sRefusal = refusalOf(layout.status, layout.header, m_hFile->size());
    return false;
  }
  if (!m_oDib.Create(static_cast<std::int32_t>(layout.header.width), static_cast<std::int32_t>(layout.header.height)))
    return false;
  m_bPalette = layout.hasPalette;
  for (int i = 0; i < IndexedBitmap::kColourCount; ++i)
    m_oDib.Color(i, toColourValue(layout.colours[static_cast<std::size_t>(i)]));

  // The colour plane goes straight into the bitmap's rows, which run top to
  // bottom as the file's do. The second plane is not kept.
  const std::span<std::uint8_t> colourPlane = m_oDib.pixels();
  std::size_t at = 0;
  readPlanes(*m_hFile, layout, kPiecePixels, [&](auto colour, auto) {
    std::copy(colour.begin(), colour.end(), colourPlane.begin() + static_cast<std::ptrdiff_t>(at));
    at += colour.size();
    return true;
  });
  m_bBuilt = true;
  return true;
}

bool CBtm::Show(core::Picture* hDesDC) {
  if (!m_hFile) return false;
  if (!m_bBuilt && !build()) return false;
  if (!hDesDC) return false;
  m_oDib.PaintPicture(*hDesDC);
  return true;
}

bool CBtm::SaveAs() {
  // Everything the file must give is read before anything is asked or replaced.
  if (!m_hFile) return false;
  if (!m_bBuilt && !build()) return false;
  core::FileDialog* dialog = m_oServices.fileDialog;
  if (!dialog) return false;

  dialog->settings.fileName = bmpNameFor(m_sPath);
  dialog->settings.filter = kBmpFilter;
  dialog->settings.flags = core::dialog_flag::kPathMustExist;
  if (!dialog->showSave()) return false;
  const std::string destination = dialog->settings.fileName;

  if (nameTaken(destination)) {
    // Without a way to ask, an existing file is never replaced.
    if (!m_oServices.messages) return false;
    if (!m_oServices.messages->askYesNo(core::overwriteQuestion(destination), core::kHandlerMessageTitle)) return true;
  }
  // The old file is replaced only by a complete new one.
  std::string why;
  if (writeBmp24(destination, static_cast<std::uint32_t>(m_oDib.width()), static_cast<std::uint32_t>(m_oDib.height()),
                 m_oDib.pixels(), m_oDib.colours(), &why))
    return true;
  m_oServices.reportWriteFailure(destination, why);
  return false;
}

}  // namespace zen::images
