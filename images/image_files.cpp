#include "images/image_files.h"

#include <filesystem>

#include "core/ports/dialogs.h"
#include "core/read_only_file.h"
#include "core/regular_file.h"
#include "images/bmp_writer.h"

namespace zen::images {

CImageFiles::CImageFiles(core::HandlerServices services, core::PictureDecoder* decoder,
                         std::uint64_t tgaAllocationLimit)
    : m_services(services), m_decoder(decoder), m_tgaAllocationLimit(tgaAllocationLimit) {}

CTGAFile& CImageFiles::tgaReader() {
  if (!m_oTga) m_oTga = std::make_unique<CTGAFile>(m_services.messages, m_tgaAllocationLimit);
  return *m_oTga;
}

bool CImageFiles::Initialize(const std::string& lpPathName) {
  // The same file again is answered from memory, unless a save or an edit
  // has made it another file since.
  if (m_bHavePath && lpPathName == m_sPath && core::fileStamp(lpPathName) == m_stamp) return m_bRecognised;
  m_bHavePath = true;
  m_bRecognised = m_bShow = m_bSave = false;
  // What the last picture set goes too, so that nothing of it is answered
  // for a file that is not recognised.
  m_sName.clear();
  m_sExtension.clear();
  m_lWidth = m_lHeight = 0;
  m_decoded.reset();
  m_sPath = lpPathName;

  m_stamp = core::fileStamp(lpPathName);
  core::ReadOnlyFile file;
  if (file.open(lpPathName) != 0) return false;
  const RecognitionResult found = recogniseStandardPicture(file);
  if (found.recognition == Recognition::Picture) {
    const StandardPicture& p = found.picture;
    m_eKind = p.kind;
    m_lWidth = p.width;
    m_lHeight = p.height;
    m_sName = p.name;
    m_sExtension = p.extension;
    m_bRecognised = true;
    m_bShow = p.showable;
    m_bSave = p.savable;
  } else if (found.recognition == Recognition::TryTga && tgaReader().Initialize(lpPathName)) {
    m_eKind = PictureKind::Tga;
    m_sName = m_oTga->Information();
    m_sExtension = "tga";
    m_lWidth = m_oTga->Width();
    m_lHeight = m_oTga->Height();
    m_bRecognised = m_bShow = m_bSave = true;
  }
  return m_bRecognised;
}

bool CImageFiles::Show(core::Picture* preview) {
  if (!m_bRecognised) return false;
  if (m_eKind == PictureKind::Tga) {
    CTGAFile& tga = tgaReader();
    // The preview is sized only for a picture that could be built, so that
    // a header's size alone never makes it allocate.
    if (preview && tga.BuiltPicture()) {
      preview->resize(tga.Width(), tga.Height());
      preview->clear();
    }
    return tga.Show(preview);
  }
  if (!m_bShow || !m_decoder) return false;
  if (!m_decoded) m_decoded = m_decoder->decode(m_sPath);
  if (!m_decoded) return false;
  if (preview) {
    preview->resize(m_decoded->width, m_decoded->height);
    preview->clear();
    preview->drawRgb(0, 0, m_decoded->width, m_decoded->height, m_decoded->pixels);
  }
  return true;
}

bool CImageFiles::picturePixels(std::int32_t& width, std::int32_t& height, std::span<const core::Rgb>& pixels) {
  if (m_eKind == PictureKind::Tga) {
    const TgaPicture* picture = tgaReader().BuiltPicture();
    if (!picture) return false;
    width = picture->width, height = picture->height, pixels = picture->pixels;
    return true;
  }
  if (!m_decoded && m_decoder) m_decoded = m_decoder->decode(m_sPath);
  if (!m_decoded) return false;
  width = m_decoded->width, height = m_decoded->height, pixels = m_decoded->pixels;
  return true;
}

bool CImageFiles::SaveAs() {
  if (!m_bSave) return true;
  core::FileDialog* dialog = m_services.fileDialog;
  if (!dialog) return false;
  dialog->settings.fileName = suggestedBmpName(m_sPath);
  dialog->settings.filter = kBmpFilter;
  if (!dialog->showSave() || dialog->settings.fileName.empty()) return false;
  const std::string destination = dialog->settings.fileName;

  // Everything is read before anything is asked or the destination is
  // touched; the old file is replaced only by a complete new one.
  std::int32_t width = 0, height = 0;
  std::span<const core::Rgb> pixels;
  if (!picturePixels(width, height, pixels) || width <= 0 || height <= 0) {
    m_services.reportWriteFailure(destination, "the picture cannot be decoded");
    return false;
  }
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
    // Without message boxes nobody can say yes: the file stays.
    if (!m_services.messages ||
        !m_services.messages->askYesNo(core::overwriteQuestion(destination), core::kHandlerMessageTitle))
      return true;
  }
  std::string why;
  if (writeBmp24(destination, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), pixels, &why))
    return true;
  m_services.reportWriteFailure(destination, why);
  return false;
}

std::string CImageFiles::suggestedBmpName(const std::string& path) { return bmpNameFor(path); }

}  // namespace zen::images
