#pragma once
// An animated model at a time: the positions and normals of a mesh
// builder's vertices as its animation (x_animation.h) moves them, drawn in
// place of the builder's own. The builder keeps its bind pose, so a save
// writes that whatever time is shown.

#include <cstdint>
#include <memory>
#include <vector>

#include "models/mesh_builder.h"

namespace zen::models {

class ModelPose {
 public:
  // `builder` must have an animation; `scale` is how much its vertices were
  // scaled (about the origin) since they were read. The builder's vertices
  // and normals are copied: later changes to it are not seen.
  ModelPose(const MeshBuilder& builder, float scale);

  const ModelAnimation& animation() const { return *m_animation; }
  // Poses the model at `ticks` (wrapped over the animation's length).
  void setTime(double ticks);
  // The time last posed, wrapped; 0 before the first.
  double time() const { return m_time; }
  // One per vertex, and one per normal of the builder.
  const std::vector<Vector3>& positions() const { return m_positions; }
  const std::vector<Vector3>& normals() const { return m_normals; }
  // Changes with every setTime; 0 before the first, while the pose is the
  // builder's own bind pose.
  std::uint64_t revision() const { return m_revision; }

 private:
  std::shared_ptr<const ModelAnimation> m_animation;
  float m_scale;
  std::vector<Vector3> m_bind;         // the vertices as they were read (unscaled)
  std::vector<Vector3> m_bindNormals;
  std::vector<std::uint32_t> m_vertexOfNormal;  // UINT32_MAX for a normal no corner uses
  std::vector<Vector3> m_positions, m_normals;
  double m_time = 0;
  std::uint64_t m_revision = 0;
};

}  // namespace zen::models
