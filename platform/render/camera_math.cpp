/*
 * Builds the view and projection matrices and converts between world points, pixels and rays. The
 * conversions skip the matrices and work from the pose's rotation and the tangent of half the
 * vertical field of view. They clamp that angle to the same range as ProjectionMatrix, and the
 * ranges must stay equal for picking to agree with drawing.
 */
#include "platform/render/camera_math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace cr {
namespace {

float SafeAspect(float w, float h) { return h > 0 && w > 0 ? w / h : 1.0f; }

}  // namespace

glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
  // Rotation applies first, then translation; the inverse takes world points into camera space.
  glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
  return glm::inverse(world);
}

glm::mat4 ProjectionMatrix(float fovDegrees, float aspect, float nearClip, float farClip) {
  float fov = std::clamp(fovDegrees, 0.01f, 179.0f);
  float n = std::max(nearClip, 1e-4f);
  // Near must be positive and far beyond it, or the depth terms would divide by zero. With near
  // 0.3 and far 0, far becomes 0.3003.
  float f = std::max(farClip, n * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(fov), aspect > 0 ? aspect : 1.0f, n, f);
}

glm::vec3 WorldToScreenPoint(const CameraPose& cam, float width, float height,
                             const glm::vec3& world) {
  glm::vec3 local = glm::inverse(cam.rotation) * (world - cam.position);
  float tanHalf = std::tan(glm::radians(std::clamp(cam.fieldOfView, 0.01f, 179.0f)) * 0.5f);
  float aspect = SafeAspect(width, height);
  float z = local.z;
  // Perspective divide by |z| keeps points behind the camera mirrored, as a projection does.
  float d = std::abs(z) > 1e-7f ? z : 1e-7f;
  // With a 90 degree field of view and a 200x100 view, the local point (2, 1, 2) gives nx = 2 / (2
  // * 1 * 2) = 0.5 and ny = 0.5, which is pixel (150, 75).
  float nx = local.x / (d * tanHalf * aspect);
  float ny = local.y / (d * tanHalf);
  return {(nx * 0.5f + 0.5f) * width, (ny * 0.5f + 0.5f) * height, z};
}

glm::vec3 ScreenToWorldPoint(const CameraPose& cam, float width, float height,
                             const glm::vec3& screen) {
  float tanHalf = std::tan(glm::radians(std::clamp(cam.fieldOfView, 0.01f, 179.0f)) * 0.5f);
  float aspect = SafeAspect(width, height);
  float nx = width > 0 ? screen.x / width * 2.0f - 1.0f : 0.0f;
  float ny = height > 0 ? screen.y / height * 2.0f - 1.0f : 0.0f;
  // Undoes the perspective divide by multiplying with the distance: pixel (150, 75) at z = 2 in
  // the example above returns to local (2, 1, 2).
  glm::vec3 local(nx * tanHalf * aspect * screen.z, ny * tanHalf * screen.z, screen.z);
  return cam.position + cam.rotation * local;
}

Ray ViewportPointToRay(const CameraPose& cam, float aspect, const glm::vec2& vp) {
  float tanHalf = std::tan(glm::radians(std::clamp(cam.fieldOfView, 0.01f, 179.0f)) * 0.5f);
  glm::vec3 dirLocal((vp.x * 2.0f - 1.0f) * tanHalf * (aspect > 0 ? aspect : 1.0f),
                     (vp.y * 2.0f - 1.0f) * tanHalf, 1.0f);
  Ray r;
  // dirLocal has z = 1, so scaling it by nearClip lands exactly on the near plane. This must use
  // the vector before it is normalized.
  r.origin = cam.position + cam.rotation * (dirLocal * cam.nearClip);
  r.direction = glm::normalize(cam.rotation * dirLocal);
  return r;
}

Ray ScreenPointToRay(const CameraPose& cam, float width, float height, const glm::vec2& screen) {
  glm::vec2 vp(width > 0 ? screen.x / width : 0.5f, height > 0 ? screen.y / height : 0.5f);
  return ViewportPointToRay(cam, SafeAspect(width, height), vp);
}

}  // namespace cr
