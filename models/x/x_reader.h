#pragma once
// Reading a `.x` model (any of its forms) into a mesh builder as the file
// holds it: every vertex and face of every mesh in file order, with the
// frame matrices down the hierarchy applied to the positions (a mirroring
// matrix also reverses each face's corners, so front faces stay front
// faces), the file's normals, texture coordinates, vertex colours, materials
// and face materials, and the first animation set with the frames and skin
// weights it moves (x_animation_read.h). The counts a file states are the counts the builder
// gets, so a model saved and read again keeps them.
//
// Lists that do not fit their mesh (normals naming a vertex that is not
// there, texture coordinates or colours for another vertex count) are left
// out rather than guessed at; positions and faces that do not fit are an
// error.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "models/mesh_builder.h"

namespace zen::models {

// Replaces `builder` with the model in `file` (a whole `.x` file, compressed
// or not); false, `builder` unchanged and `error` set when it cannot. With
// `budgetBytes`, each mesh's counts are held, as they are read, to what
// model files of that many bytes can hold (x_objects.h).
bool readXModel(std::span<const std::uint8_t> file, MeshBuilder& builder, std::string* error,
                std::optional<std::uint64_t> budgetBytes = std::nullopt);

}  // namespace zen::models
