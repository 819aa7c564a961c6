/*
 * Frames form a chain of parent pointers. The world matrix multiplies the local matrix by each
 * ancestor's on the right, the origin lives in row 3, and rotations combine on either side.
 */
#include "viewer/frame.h"

namespace zen::viewer {

models::Matrix4 Frame::worldTransform() const {
  models::Matrix4 world = m_transform;
  // For C under B under A: world = C·B·A.
  for (const Frame* f = m_parent; f; f = f->m_parent) world = world * f->m_transform;
  return world;
}

void Frame::SetPosition(const Frame* reference, float x, float y, float z) {
  models::Vector3 p{x, y, z};
  // Coordinates given for a null reference or the parent are used as they are; any other reference
  // goes to world coordinates and then into the parent's.
  if (reference && reference != m_parent) {
    p = reference->Transform(p);
    if (m_parent) p = m_parent->InverseTransform(p);
  }
  m_transform.at(3, 0) = p.x;
  m_transform.at(3, 1) = p.y;
  m_transform.at(3, 2) = p.z;
}

void Frame::AddRotation(Combine combine, float x, float y, float z, float angle) {
  const models::Matrix4 turn = models::Matrix4::rotation({x, y, z}, angle);
  switch (combine) {
    case Combine::Replace: m_transform = turn; break;
    case Combine::Before: m_transform = turn * m_transform; break;
    case Combine::After: m_transform = m_transform * turn; break;
  }
}

}  // namespace zen::viewer
