#pragma once
// arcpack's editing of an archive in place: each request (put a file in under
// a name, delete a member, rename one) is staged in command-line order, then
// the archive is written once (archive/pak_edit.h), or, on a dry run, what
// would change is printed and nothing is written.

#include <cstdio>
#include <string>
#include <vector>

#include "archive/pak_edit.h"

namespace zen::arcpack {

struct EditRequest {
  enum class Kind { Put, Delete, Rename };
  Kind kind = Kind::Put;
  std::string name;     // the member put in, deleted or renamed
  std::string file;     // Put: the file whose bytes the member gets
  std::string newName;  // Rename
};

// A Put request from a command-line argument: "NAME=FILE" when a "=" comes
// before any "/", else FILE under its file name ("./a=b" is the file "a=b").
EditRequest putRequest(const std::string& argument);

struct EditOptions {
  archive::PackChoice choice;  // for replaced and added members
  bool dryRun = false;
};

// Stages and writes; lines on `out` say what changed, a message on `err` what
// failed. Returns the exit status: 0 done, 1 nothing written.
int editArchive(const std::string& archivePath, const std::vector<EditRequest>& requests, const EditOptions& options,
                std::FILE* out, std::FILE* err);

}  // namespace zen::arcpack
