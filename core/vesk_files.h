#pragma once
// The class registry: identifies a file by its resource header, names its
// class and creates the class's handler, then forwards the handler operations
// (or answers them itself when there is no handler).
//
// Handlers plug in by registering a factory for their handler class:
//     registry.RegisterHandler(HandlerClass::CPAKFile, [&] { return std::make_unique<CPAKFile>(...); });
// A table row whose handler class has no factory behaves as a row without one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/regular_file.h"
#include "core/resource_header.h"
#include "core/vesk_file.h"

namespace zen::core {

class CVeskFiles {
 public:
  using Factory = std::function<std::unique_ptr<CVeskFile>()>;

  CVeskFiles() = default;
  ~CVeskFiles();
  CVeskFiles(const CVeskFiles&) = delete;
  CVeskFiles& operator=(const CVeskFiles&) = delete;

  void RegisterHandler(HandlerClass handlerClass, Factory factory);

  std::string Information();
  std::int32_t Height();
  std::int32_t Width();
  bool Initialize(const std::string& lpPathName, Picture* hDesDC, MemberList* oLv);
  // Open as: as Initialize, but the file is taken to be of class `classId`
  // (a row of the class table with a handler) whatever its header's magic
  // and class say; the handler skips only that identity check. False for a
  // class without a handler, and when the handler refuses the bytes
  // (Refusal() says why).
  bool InitializeAs(const std::string& lpPathName, std::uint32_t classId, Picture* hDesDC, MemberList* oLv);
  // Why the handler refused the file; a generic sentence when it cannot say.
  std::string Refusal();
  // Releases the handler and the file and forgets the path, so that the next
  // Initialize reads the file again even under the same name (after a
  // refresh, or a save over the selected file).
  void Forget();
  bool SaveAs();
  bool Show(Picture* hDesDC);
  const std::string& Extension() const { return m_sExtension; }
  const std::string& Name() const { return m_sName; }
  bool HideListView() const { return !(m_sExtension == "pak" && m_bKnownClass); }
  std::int32_t Id() const { return m_lClassId; }
  bool IsAble2Show() const { return m_bAble2Show; }
  bool IsAble2Save() const { return m_bAble2Save; }

 private:
  void closeFile();
  void forgetIdentity();
  // Opens the path afresh and reads its header; false when it has none.
  bool openAndReadHeader(const std::string& lpPathName);
  // Creates the handler of the row found and runs its Initialize.
  bool initializeHandler(const std::string& lpPathName, HandlerClass handlerClass, Picture* hDesDC,
                         MemberList* oLv, std::optional<std::uint32_t> trustedClass);
  void takeRow(const ResourceClass* row, HandlerClass& handlerClass);

  int m_hFile = -1;  // the registry's own read handle on the current file; -1 when none
  std::string m_sPath;
  std::optional<FileStamp> m_stamp;  // what the path named when it was read
  std::optional<std::uint32_t> m_trustedClass;  // the class Open as chose; none when the header decided
  bool m_bIsVesk = false;
  bool m_bLastResult = false;
  bool m_bAble2Show = false;
  bool m_bAble2Save = false;
  bool m_bKnownClass = false;
  std::int32_t m_lMagic = 0;
  std::int32_t m_lClassId = 0;
  std::string m_sName;
  std::string m_sExtension;
  std::unique_ptr<CVeskFile> m_oFile;
  std::map<HandlerClass, Factory> m_factories;
};

// "Unknow Vesk's File (0x12AB)": upper-case digits, no leading zeros, and the
// two's-complement form of a negative identifier.
std::string unknownClassInformation(std::int32_t classId);

}  // namespace zen::core
