// Collider shapes: the plain descriptions callers build, and the Bullet shape made from one
// for the node's scale.
#include "platform/physics/world_impl.h"

namespace cr::physics {

Shape Shape::Box(glm::vec3 size, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Box;
  s.size = size;
  s.center = center;
  return s;
}
Shape Shape::Sphere(float radius, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  s.center = center;
  return s;
}
Shape Shape::Capsule(float radius, float height, int direction, glm::vec3 center) {
  Shape s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  s.center = center;
  return s;
}
Shape Shape::Mesh(std::shared_ptr<const TriangleMesh> mesh) {
  Shape s;
  s.type = ShapeType::Mesh;
  s.mesh = std::move(mesh);
  return s;
}

// Replaces the Bullet shape with one for the current scale. The old shape goes first, then the
// array it reads, then the buffers behind that array. A mesh that is empty or has a bad index
// leaves btShape null.
void PhysicsWorld::Impl::BuildShape(ColliderRec& c) {
  c.btShape.reset();
  c.meshArray.reset();
  c.meshVertices.clear();
  c.meshIndices.clear();
  glm::vec3 s = AbsScale(c.pose);
  // Recorded before the switch, so a refused mesh also counts as built and is not tried again
  // until it is marked dirty.
  c.builtScale = c.pose.scale;
  c.shapeDirty = false;
  const Shape& sh = c.shape;
  switch (sh.type) {
    case ShapeType::Box: {
      // A flat side keeps a tiny thickness: size (2, 0, 4) at scale 1 gives halves (1, 0.0001, 2).
      glm::vec3 half = glm::max(sh.size * s * 0.5f, glm::vec3(kMinExtent));
      c.btShape = std::make_unique<btBoxShape>(ToBt(half));
      break;
    }
    case ShapeType::Sphere: {
      // A sphere cannot be stretched, so the largest scale wins: radius 0.5 at scale (1, 3, 2)
      // becomes 1.5.
      float r = std::max(sh.radius * std::max({s.x, s.y, s.z}), kMinExtent);
      c.btShape = std::make_unique<btSphereShape>(r);
      break;
    }
    case ShapeType::Capsule: {
      int axis = std::clamp(sh.direction, 0, 2);
      float along = s[axis];
      float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      float r = std::max(sh.radius * across, kMinExtent);
      // The height includes both caps, while Bullet wants only the part between them: height 2
      // with radius 0.5 leaves 1. A height below two radii leaves 0, which is a plain sphere.
      float cylinder = std::max(sh.height * along - 2.0f * r, 0.0f);
      if (axis == 0)
        c.btShape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 1)
        c.btShape = std::make_unique<btCapsuleShape>(r, cylinder);
      else
        c.btShape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      break;
    }
    case ShapeType::Mesh: {
      if (!sh.mesh || sh.mesh->indices.size() < 3 || sh.mesh->vertices.empty()) break;
      const TriangleMesh& m = *sh.mesh;
      // Leftover indices are dropped: 7 indices make 2 triangles.
      size_t triangles = m.indices.size() / 3;
      for (size_t i = 0; i < triangles * 3; ++i) {
        if (m.indices[i] >= m.vertices.size()) {
          LogError("Mesh collider {}: index {} out of range ({} vertices); mesh ignored", c.id,
                   m.indices[i], m.vertices.size());
          c.meshIndices.clear();
          return;
        }
        c.meshIndices.push_back(static_cast<int>(m.indices[i]));
      }
      for (const glm::vec3& v : m.vertices) {
        // The signed scale is used here, so a negative axis mirrors the mesh.
        glm::vec3 w = v * c.pose.scale;
        c.meshVertices.insert(c.meshVertices.end(), {w.x, w.y, w.z});
      }
      // Bullet keeps pointers into these two vectors and does not copy them, so they must not be
      // resized while the shape lives.
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(triangles), c.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
          static_cast<int>(m.vertices.size()), c.meshVertices.data(),
          3 * static_cast<int>(sizeof(float)));
      c.btShape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      break;
    }
  }
}

}  // namespace cr::physics
