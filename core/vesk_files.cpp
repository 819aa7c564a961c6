/*
 * Identifies a file from the little-endian magic and class identifier at its start and looks the
 * class up in the class table. When the magic matches and a factory is registered for the row's
 * handler class, it creates that handler and runs its Initialize. Initialize and InitializeAs
 * share openAndReadHeader, takeRow and initializeHandler. Every read first drops the previous
 * handler, descriptor, identity and cached result. A repeated call with the same path, the same
 * chosen class and an unchanged stamp returns the cached result without reopening. The other
 * operations are forwarded to the handler, or answered with -1, false or a table name when there
 * is none.
 */
#include "core/vesk_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/little_endian.h"
#include "core/regular_file.h"

namespace zen::core {

std::string unknownClassInformation(std::int32_t classId) {
  char hex[16];
  // %X of the unsigned value gives upper-case hex without leading zeros; -2 becomes FFFFFFFE.
  // Sixteen characters hold eight digits and the terminator.
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(classId));
  return std::string("Unknow Vesk's File (0x") + hex + ")";
}

CVeskFiles::~CVeskFiles() {
  m_oFile.reset();
  closeFile();
}

void CVeskFiles::RegisterHandler(HandlerClass handlerClass, Factory factory) {
  m_factories[handlerClass] = std::move(factory);
}

void CVeskFiles::closeFile() {
  // Setting -1 afterwards lets the destructor and every reopen call this again without closing the
  // descriptor twice.
  if (m_hFile >= 0) close(m_hFile);
  m_hFile = -1;
}

// After a file that cannot be opened or is too short, nothing of the previous
// file's identity remains.
void CVeskFiles::forgetIdentity() {
  m_bIsVesk = m_bAble2Show = m_bAble2Save = m_bKnownClass = false;
  m_lMagic = m_lClassId = 0;
  m_sName.clear();
  m_sExtension.clear();
}

bool CVeskFiles::openAndReadHeader(const std::string& lpPathName) {
  m_sPath = lpPathName;
  m_oFile.reset();
  closeFile();
  forgetIdentity();
  m_bLastResult = false;

  // The stamp is cleared before open, so a failed open keeps no stamp from the previous file.
  m_stamp.reset();
  m_hFile = open(lpPathName.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_hFile < 0) return false;
  // The stamp is taken from the open descriptor, so it describes the file whose header is about to
  // be read.
  m_stamp = fileStamp(m_hFile);

  std::uint8_t header[kResourceHeaderSize];
  std::size_t got = 0;
  // read may return fewer bytes than asked for, so the loop continues until the header is full,
  // the file ends (0) or an error occurs (-1).
  while (got < sizeof header) {
    const ssize_t n = read(m_hFile, header + got, sizeof header - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A short file leaves the descriptor open while magic and class stay zero from forgetIdentity;
  // Refusal then gives the too-short sentence.
  if (got < sizeof header) return false;

  // The fields are signed; the casts keep the bit pattern, and comparisons later cast back to
  // unsigned.
  m_lMagic = static_cast<std::int32_t>(readU32le(header));
  m_lClassId = static_cast<std::int32_t>(readU32le(header + 4));
  return true;
}

void CVeskFiles::takeRow(const ResourceClass* row, HandlerClass& handlerClass) {
  // Without a row, the name, extension and flags stay cleared by forgetIdentity, and handlerClass
  // keeps the caller's None.
  m_bKnownClass = row != nullptr;
  if (!row) return;
  m_sName = row->name;
  m_sExtension = row->extension;
  m_bAble2Show = row->able2Show;
  m_bAble2Save = row->able2Save;
  handlerClass = row->handler;
}

bool CVeskFiles::initializeHandler(const std::string& lpPathName, HandlerClass handlerClass, Picture* hDesDC,
                                   MemberList* oLv, std::optional<std::uint32_t> trustedClass) {
  // No handler is made for a file without the magic, or for a handler class without a factory;
  // m_oFile is already empty from openAndReadHeader.
  if (m_bIsVesk && handlerClass != HandlerClass::None) {
    if (auto factory = m_factories.find(handlerClass); factory != m_factories.end()) m_oFile = factory->second();
  }

  // Without a handler, the answer is whether the magic matched: true for an unknown class or for a
  // row without a handler.
  bool result = m_bIsVesk;
  if (m_oFile) {
    try {
      // TrustCallerClass must come before Initialize, as the handler interface requires.
      if (trustedClass) m_oFile->TrustCallerClass(*trustedClass);
      result = m_oFile->Initialize(lpPathName, hDesDC, oLv);
    } catch (...) {  // a handler that raises has not recognised the file
      result = false;
    }
  }
  m_bLastResult = result;
  return result;
}

bool CVeskFiles::Initialize(const std::string& lpPathName, Picture* hDesDC, MemberList* oLv) {
  // The same file again is answered from memory, unless a save or an edit
  // has made it another file since, or Open as read it as another class.
  if (lpPathName == m_sPath && !m_trustedClass && fileStamp(lpPathName) == m_stamp) return m_bLastResult;
  // Clearing the chosen class means a later InitializeAs on the same path reads the file again.
  m_trustedClass.reset();
  if (!openAndReadHeader(lpPathName)) return false;

  // Only the magic decides this. A known class with the wrong magic still takes its row's name and
  // flags, but initializeHandler creates no handler for it.
  m_bIsVesk = static_cast<std::uint32_t>(m_lMagic) == kResourceMagic;
  HandlerClass handlerClass = HandlerClass::None;
  takeRow(findClass(static_cast<std::uint32_t>(m_lClassId)), handlerClass);
  return initializeHandler(lpPathName, handlerClass, hDesDC, oLv, std::nullopt);
}

bool CVeskFiles::InitializeAs(const std::string& lpPathName, std::uint32_t classId, Picture* hDesDC,
                              MemberList* oLv) {
  // The cache needs the same chosen class; after a plain Initialize m_trustedClass is empty, so
  // the comparison fails and the file is reread.
  if (lpPathName == m_sPath && m_trustedClass == classId && fileStamp(lpPathName) == m_stamp) return m_bLastResult;
  m_trustedClass = classId;
  if (!openAndReadHeader(lpPathName)) return false;

  // The chosen class stands for the header's: the file is named, shown and
  // saved as one of that class.
  m_lMagic = static_cast<std::int32_t>(kResourceMagic);
  m_lClassId = static_cast<std::int32_t>(classId);
  HandlerClass handlerClass = HandlerClass::None;
  takeRow(findClass(classId), handlerClass);
  // Here m_bIsVesk means the row names a handler class. For an unknown class, or a row without
  // one, no handler is made and the answer is false.
  m_bIsVesk = handlerClass != HandlerClass::None;
  return initializeHandler(lpPathName, handlerClass, hDesDC, oLv, classId);
}

std::string CVeskFiles::Refusal() {
  if (m_oFile)
    if (std::string why = m_oFile->Refusal(); !why.empty()) return why;
  // A handler's own reason comes first. After that, -1 means the open failed, or that no file has
  // been read since construction or Forget.
  if (m_hFile < 0) return "The file cannot be opened";
  // The descriptor is open but there is no handler: the header was short, the magic was wrong, or
  // the class had no factory.
  if (!m_oFile) return "The file is too short for a resource header, or its class has no handler";
  return "The handler does not recognise the file";
}

void CVeskFiles::Forget() {
  m_trustedClass.reset();
  m_oFile.reset();
  closeFile();
  forgetIdentity();
  // Clearing the path defeats the cache check in Initialize, even when the stamp still matches.
  m_sPath.clear();
  m_bLastResult = false;
}

std::string CVeskFiles::Information() {
  if (m_oFile) return m_oFile->Information();
  // Without a handler, a file lacking the magic is "Unknow File"; otherwise the answer is its
  // row's name or the hex form for an unknown class.
  if (!m_bIsVesk) return "Unknow File";
  return m_bKnownClass ? m_sName : unknownClassInformation(m_lClassId);
}

std::int32_t CVeskFiles::Height() { return m_oFile ? m_oFile->Height() : -1; }
std::int32_t CVeskFiles::Width() { return m_oFile ? m_oFile->Width() : -1; }
bool CVeskFiles::SaveAs() { return m_oFile ? m_oFile->SaveAs() : false; }
bool CVeskFiles::Show(Picture* hDesDC) { return m_oFile ? m_oFile->Show(hDesDC) : false; }

}  // namespace zen::core
