#pragma once
// The viewer's mesh loader: recognises a game mesh ("msh" or "amh"), gives
// its information text and fills a mesh builder from it. One object serves
// every file the window hands it and forgets the previous one on a new path.
// The body is read at most once per file, on the first request for it.

#include <string>

#include "mesh/mesh_file_reader.h"
#include "mesh/mesh_model.h"
#include "models/mesh_builder.h"
#include "models/progress_port.h"

namespace zen::models {

class CMeshFile {
 public:
  // `progress` (the window's progress bar) may be null; it must outlive the
  // loader.
  explicit CMeshFile(ProgressPort* progress = nullptr) : m_progress(progress) {}

  // True when the file is a valid mesh. The same path again returns true at
  // once without reading anything.
  bool Initialize(const std::string& lpPathName);
  // The mesh information text (lines ending CR LF); empty when no file is
  // open. After a failed load it holds the lines built up to the failure.
  std::string GetInformation();
  // Adds the mesh's vertices, normals and triangles to `mesh`, reporting
  // progress. Always false (no caller uses the result).
  //
  // A triangle whose vertex index lies outside the vertex list, or whose
  // normal index (the same number) lies outside the normal list, is left
  // out whole: a partial triangle would draw nothing useful.
  bool LoadWith(MeshBuilder& mesh);

  // Why the body of the current file could not be read whole; empty when
  // it was (or has not been read yet).
  const std::string& loadFailure() const { return m_body.failure; }
  // The progress bar the loader reports to (null for none).
  ProgressPort* progress() const { return m_progress; }

  // The triangles the last LoadWith left out for indices out of range.
  std::size_t skippedPolygons() const { return m_skipped; }

 private:
  void loadOnDemand();
  void setValue(int value) {
    if (m_progress) m_progress->setValue(value);
  }

  ProgressPort* m_progress;
  mesh::MeshFileReader m_reader;
  std::string m_sPath;
  bool m_bValid = false;
  bool m_bLoaded = false;
  mesh::MeshBody m_body;
  std::size_t m_skipped = 0;
};

}  // namespace zen::models
