#pragma once
// Reading the animation of a `.x` file (x_animation.h) from its objects
// (x_objects.h), for the model that readXModel made of the same objects:
// frames and meshes are walked in the same order, so the model's vertex v
// is the same vertex here.
//
// Format notes (SkinWeights, inside a Mesh):
//  - transformNodeName (a string: the frame that is the bone); nWeights;
//    nWeights vertex indices of the mesh; nWeights weights; the offset
//    matrix (16 numbers), which takes the mesh's own coordinates into the
//    bone's. XSkinMeshHeader only states maxima and adds nothing.
//
// The model's vertices were read with their frame's bind matrix applied,
// so each bone's offset here first undoes it. A mesh without skin weights
// follows its own frame; so does a vertex of a skinned mesh that no
// weight names. Key lists and skin weights that do not fit (a key of the
// wrong size, a vertex index outside its mesh, a frame that is not there)
// are left out; the model is shown whatever its animation holds.

#include <cstddef>
#include <optional>
#include <vector>

#include "models/x/x_objects.h"
#include "models/x_animation.h"

namespace zen::models {

// The first animation set of the file with at least one key list, with the
// frames and skin of a model of `vertices` vertices; none when there is no
// such set.
std::optional<ModelAnimation> readXAnimation(const std::vector<XObject>& top, std::size_t vertices);

}  // namespace zen::models
