/*
 * Keeps an aim point, a hit flag and a distance up to date from one raycast per Update, and moves
 * the cursor along. The distance survives a miss, so it holds the last hit's value, or its initial
 * one before any hit.
 */
#include "pointer/aim.h"

#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace cr {

void Aim::Awake() {
  if (!Application::isEditor()) debug = false;
}

void Aim::Update() {
  RaycastHit hit;
  bool found = false;
  const Transform& t = node().transform();
  if (debug) {
    if (Camera* camera = Camera::main()) {
      const Ray ray = camera->ScreenPointToRay(Input::mousePosition());
      // The mask is ~(4 + 2048) = -2053, with bits 2 and 11 cleared. Without a main camera no ray
      // is cast, which counts as a miss.
      found = Physics::Raycast(ray.origin, ray.direction, hit, kMouseRayLength, kGazeLayers);
    }
  } else {
    found = Physics::Raycast(t.position(), t.forward(), hit);
  }
  if (found) {
    hitted = true;
    point = hit.point;
    distance = hit.distance;
  } else {
    hitted = false;
    point = t.forward() * distance;
  }
  if (Node* c = cursor.Get()) {
    c->SetActive(true);
    c->transform().SetPosition(point);
  }
}

void Aim::MovePointer() {
  Node* p = pointer.Get();
  if (Camera* camera = Camera::main()) {
    const Ray ray = camera->ScreenPointToRay(Input::mousePosition());
    RaycastHit hit;
    if (Physics::Raycast(ray.origin, ray.direction, hit, kMouseRayLength) && p) {
      p->SetActive(true);
      p->transform().SetPosition(hit.point);
    }
  }
  // A miss leaves the pointer as it was, so "True" may stem from an earlier hit.
  Log("Pointer {}", p && p->activeSelf() ? "True" : "False");
}

}  // namespace cr
