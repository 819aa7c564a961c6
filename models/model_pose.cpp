/*
 * Holds a posed copy of an animated builder. The constructor copies the bind positions (divided
 * back by the scale), the bind normals and a map from each normal to its vertex. setTime rebuilds
 * positions and normals for one time from those bind copies, reapplies the scale and bumps
 * revision.
 */
#include "models/model_pose.h"

namespace zen::models {

ModelPose::ModelPose(const MeshBuilder& builder, float scale)
    : m_animation(builder.animation()),
      m_scale(scale),
      m_bindNormals(builder.normals()),
      m_vertexOfNormal(builder.normalCount(), UINT32_MAX),
      m_positions(builder.vertices()),
      m_normals(builder.normals()) {
  m_bind.reserve(builder.GetVertexCount());
  // Dividing by scale undoes earlier scaling so skinning works in the units the animation was read
  // in; a vertex at (2, 0, 0) with scale 2 binds at (1, 0, 0).
  for (const Vector3& p : builder.vertices()) m_bind.push_back(p * (1 / scale));
  // The normals were made per vertex on loading: each belongs to the
  // vertex of the corners that use it.
  const auto& corners = builder.cornerVertices();
  const auto& cornerNormals = builder.cornerNormals();
  // When corners of different vertices share a normal, the last corner in order decides its
  // vertex.
  for (std::size_t c = 0; c < corners.size(); ++c) m_vertexOfNormal[cornerNormals[c]] = corners[c];
}

void ModelPose::setTime(double ticks) {
  m_time = m_animation->wrap(ticks);
  const std::vector<Matrix4> bones = boneMatrices(m_animation->skin, m_animation->frameMatrices(m_time));
  // Starting from the bind copy each time keeps poses from accumulating across calls.
  m_positions.assign(m_bind.begin(), m_bind.end());  // vertices without bones stay
  skinPositions(m_animation->skin, bones, m_bind, m_positions);
  for (Vector3& p : m_positions) p = p * m_scale;
  for (std::size_t n = 0; n < m_normals.size(); ++n)
    m_normals[n] = m_vertexOfNormal[n] == UINT32_MAX ? m_bindNormals[n]
                                                     : skinNormal(m_animation->skin, bones, m_vertexOfNormal[n], m_bindNormals[n]);
  ++m_revision;
}

}  // namespace zen::models
