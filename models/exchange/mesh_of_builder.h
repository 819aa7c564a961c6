#pragma once
// A model read into a mesh builder (model_import.h) as a game mesh.
//
// The builder and the game mesh share one frame: left-handed, a face's front
// the side from which its corners run clockwise (the viewer fills a builder
// from a game mesh vertex for vertex and corner for corner, and the `.x`
// export of a game mesh writes its numbers as they are). So nothing is
// turned or mirrored here:
//  - a polygon becomes the fan of triangles (c0, ck, ck+1) around its first
//    corner, keeping its winding; faces of fewer than three corners are left out;
//  - builder vertex k stays game vertex k, so a mesh exported and read back
//    keeps its numbering. A vertex whose corners carry different normals
//    (the hard edges of a file that gives each face its own normals) is
//    split: it keeps the first normal, and each other normal gets a copy of
//    the vertex after all the builder's vertices. Smoothing them instead
//    would round every hard edge the file draws;
//  - a vertex without a normal (zero, as a file without normals gives) gets
//    the smooth normal of the faces around it, weighted by their area;
//  - every material becomes a texture record: its name in text a, its
//    texture file in text b; a material without a texture whose name is
//    empty, "default" (the name the export gives a mesh without records) or
//    the reading library's default is left out. Texts that are UTF-8 become
//    Latin-1 (one character per byte, '?' beyond it); others are the
//    file's bytes already and are kept.
// Vertex fields the game does not interpret are 0, as are the other blocks.

#include <string>
#include <vector>

#include "mesh/mesh_model.h"
#include "models/mesh_builder.h"

namespace zen::models {

struct MeshOfBuilder {
  mesh::Mesh mesh;
  std::string error;  // empty when `mesh` was made
};

// The game mesh of `kind` for `builder`; an error when it has no triangles
// or more vertices (after splitting) than a game mesh can index.
MeshOfBuilder meshOfBuilder(const MeshBuilder& builder, mesh::MeshKind kind);

// The smooth normal of every vertex: the sum of the triangles around it,
// each (b - a) x (c - a) (outwards in the game's frame and winding, as long
// as twice the triangle's area), made unit; zero where that sum is. Every
// index must name a vertex.
std::vector<mesh::Normal> smoothNormals(const std::vector<mesh::Vertex>& vertices,
                                        const std::vector<mesh::Polygon>& triangles);

}  // namespace zen::models
