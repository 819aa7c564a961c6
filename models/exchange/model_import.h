#pragma once
// Loading model files into a mesh builder: `.x` in its text, binary and
// compressed forms with the viewer's own reader (x_reader.h), which keeps the
// file's vertices as they are; the other formats with the Assimp library
// (OBJ, glTF, PLY, STL, 3DS, ...).
//
// What the builder gets from Assimp:
//  - the file's own left-handed coordinates and clockwise front faces (Assimp
//    turns `.x` data right-handed on reading; that is undone, and other
//    formats are brought into the same convention);
//  - every mesh under every frame, with the frame matrices down the hierarchy
//    applied to its positions and normals (a mirroring matrix also reverses
//    the face's corners, so front faces stay front faces);
//  - vertices identical in position, normal, texture coordinate and colour joined
//    (Assimp gives each face corner its own), so a file that shares vertices
//    between faces keeps its vertex count; polygons kept as polygons;
//  - texture coordinates and vertex colours as the file has them, materials,
//    face materials.
//
// Assimp runs in a helper process (a fork of this one), limited in memory and
// processor time: a file that makes the library crash, hang or allocate
// without end gives an error here, and the viewer goes on.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "models/mesh_builder.h"
#include "models/progress_port.h"

namespace zen::models {

// The largest model file read (compressed `.x` files are also unpacked to at
// most kMaxUnpackedXSize).
inline constexpr std::uintmax_t kMaxModelFileSize = std::uintmax_t{1} << 30;

// Loads `path` into `builder` (replacing its content) in the helper process.
// On failure `builder` is unchanged and `error` says why. While it waits,
// `progress` (when given) is told to wait() every few tens of milliseconds,
// and when it asks to stop, the helper process is ended and the load fails.
bool importModel(const std::filesystem::path& path, MeshBuilder& builder, std::string* error, ProgressPort* progress = nullptr);

// Runs `work` in the helper process and takes its builder (or its error)
// back into `builder`: what importModel does with the model reader.
using ImportWork = std::function<bool(MeshBuilder&, std::string*)>;
bool runInHelper(const ImportWork& work, MeshBuilder& builder, std::string* error, ProgressPort* progress = nullptr);

// Runs `work` in the same helper process, with the same limits, and takes
// its answer as bytes: for readers whose answer is no builder (the game
// mesh of a glTF file, model_conversion.h).
using ReaderWork = std::function<bool(std::vector<std::uint8_t>& answer, std::string& error)>;
bool runReader(const ReaderWork& work, std::vector<std::uint8_t>& answer, std::string* error,
               ProgressPort* progress = nullptr);

// The same work in this process, without protection from the library's
// faults: for the helper process itself and for tests.
bool importModelHere(const std::filesystem::path& path, MeshBuilder& builder, std::string* error);
// A whole model file held in memory; `extension` (such as "x" or "obj") tells
// the library its format when the bytes do not.
bool importModelFromMemory(std::span<const std::uint8_t> file, const std::string& extension, MeshBuilder& builder,
                           std::string* error);

}  // namespace zen::models
