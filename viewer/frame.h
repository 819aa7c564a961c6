#pragma once
// A frame of the scene: a coordinate system placed in its parent's by a
// matrix (row vectors, see geometry.h). The root frame has no parent; its
// coordinates are the world's.

#include "models/geometry.h"

namespace zen::viewer {

// How AddRotation combines the new turn with the frame's present matrix.
enum class Combine {
  Replace,  // the turn becomes the whole matrix
  Before,   // the turn happens first, in the frame's own coordinates
  After,    // the turn happens last, in the parent's coordinates
};

class Frame {
 public:
  // The parent must outlive the frame.
  explicit Frame(const Frame* parent = nullptr) : m_parent(parent) {}

  const Frame* parent() const { return m_parent; }
  // The frame's matrix relative to its parent, and relative to the world.
  const models::Matrix4& transform() const { return m_transform; }
  models::Matrix4 worldTransform() const;

  // Places the frame's origin at (x, y, z) in the coordinates of
  // `reference` (the parent when null); its orientation stays.
  void SetPosition(const Frame* reference, float x, float y, float z);
  // The frame's origin in its parent's coordinates.
  models::Vector3 position() const { return {m_transform.at(3, 0), m_transform.at(3, 1), m_transform.at(3, 2)}; }
  // Turns the frame by `angle` radians about the axis (x, y, z).
  void AddRotation(Combine combine, float x, float y, float z, float angle);

  // A point of this frame in world coordinates, and back.
  models::Vector3 Transform(models::Vector3 local) const { return worldTransform().transformPoint(local); }
  models::Vector3 InverseTransform(models::Vector3 world) const { return worldTransform().affineInverse().transformPoint(world); }

 private:
  const Frame* m_parent;
  models::Matrix4 m_transform;
};

}  // namespace zen::viewer
