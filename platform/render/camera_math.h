#pragma once
// Camera math for a left-handed scene (+X right, +Y up, +Z forward): view and projection
// matrices and the conversions between world points, screen pixels (origin at the
// bottom-left corner, z = distance in front of the camera) and rays. Pure math: headless
// runs use the same functions as the window.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cr {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Where and how a camera looks, in world space.
struct CameraPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
};

glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation);
// OpenGL clip space (depth -1..1) from a left-handed view space looking along +Z.
glm::mat4 ProjectionMatrix(float fovDegrees, float aspect, float nearClip, float farClip);

// A world point to screen pixels of a width x height view; z is the distance in front
// of the camera (negative behind it).
glm::vec3 WorldToScreenPoint(const CameraPose& cam, float width, float height,
                             const glm::vec3& world);
// Screen pixels (x, y) and a distance z in front of the camera back to a world point.
glm::vec3 ScreenToWorldPoint(const CameraPose& cam, float width, float height,
                             const glm::vec3& screen);
// The ray from the camera through a screen pixel, starting on the near plane.
Ray ScreenPointToRay(const CameraPose& cam, float width, float height, const glm::vec2& screen);
// Viewport coordinates: 0..1 across the view.
Ray ViewportPointToRay(const CameraPose& cam, float aspect, const glm::vec2& viewport);

}  // namespace cr
