#pragma once
// A folder whose name Qt cannot carry (bytes that are no UTF-8, such as a
// Latin-1 name) reached through one it can: a link, in a private temporary
// folder, named as the folder is shown ("sub\xE9"). Qt's file dialog can
// then open the folder and save into it. The link goes with the object.

#include <QString>
#include <string>

namespace zen::qtports {

class FolderStandIn {
 public:
  explicit FolderStandIn(const std::string& folder);
  ~FolderStandIn();
  FolderStandIn(const FolderStandIn&) = delete;
  FolderStandIn& operator=(const FolderStandIn&) = delete;

  // What to give Qt for the folder: the folder itself when Qt can name it,
  // else the link (or, when no link can be made, the printable form).
  const QString& path() const { return m_path; }

 private:
  std::string m_temporaryFolder, m_link;
  QString m_path;
};

}  // namespace zen::qtports
