/*
 * Edits a transform's local position, scale and rotation in place. Each setter takes a pointer,
 * does nothing for null and returns the same pointer, so calls can be nested. Position and scale
 * setters write the fields directly through Apply. Rotation is stored as a quaternion, so the
 * angle setters go through EditEuler, which reads all three angles, changes one and writes the
 * rotation back.
 */
#include "util/transform_expand.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VardelEngine::VokUtil {
namespace {

// Degrees in one radian, about 57.3: multiply to get degrees, divide to get radians.
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

// Quaternion product: the result turns by b first and then by a, so the order of the arguments
// matters.
platform::Quaternion Multiply(const platform::Quaternion& a, const platform::Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Axis 0 is x, 1 is y and any other value z. A quaternion holds half the angle: for 90 degrees
// both the sine and the cosine are about 0.7071.
platform::Quaternion AxisAngle(int axis, float degrees) {
  const float half = degrees / kDegrees / 2;
  platform::Quaternion q{0, 0, 0, std::cos(half)};
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(half);
  return q;
}

// Brings an angle into 0 up to but not including 360. fmod keeps the sign, so -90 stays -90 and
// then becomes 270.
float Wrap(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0) wrapped += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which is returned as 0.
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

template <class Edit>
platform::Transform* Apply(platform::Transform* transform, Edit edit) {
  if (transform) edit(*transform);
  return transform;
}

template <class Edit>
platform::Transform* EditEuler(platform::Transform* transform, Edit edit) {
  return Apply(transform, [&](platform::Transform& t) {
    // Even the angles that are not edited are read and written back, so the whole quaternion is
    // rebuilt.
    platform::Vector3 euler = LocalEulerAngles(t);
    edit(euler);
    SetLocalEulerAngles(t, euler);
  });
}

}  // namespace

// Undoes the rotation order of SetLocalEulerAngles, so the two must change together; the formulas
// expect a unit quaternion. asin yields only -90 to 90 for x, so a rotation set as (120, 0, 0)
// reads back as about (60, 180, 180), which is the same rotation in other angles.
platform::Vector3 LocalEulerAngles(const platform::Transform& transform) {
  const platform::Quaternion& q = transform.localRotation;
  // Rounding can push the value slightly past 1, where asin would return NaN.
  const float sinX = std::clamp(2 * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  const float x = std::asin(sinX);
  const float y = std::atan2(2 * (q.w * q.y + q.x * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
  const float z = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.x * q.x + q.z * q.z));
  return {Wrap(x * kDegrees), Wrap(y * kDegrees), Wrap(z * kDegrees)};
}

// Turns about z first, then x, then y, which is why y is the leftmost factor.
void SetLocalEulerAngles(platform::Transform& transform, const platform::Vector3& degrees) {
  transform.localRotation =
      Multiply(Multiply(AxisAngle(1, degrees.y), AxisAngle(0, degrees.x)), AxisAngle(2, degrees.z));
}

platform::Transform* VokSetX(platform::Transform* t, float x) {
  return Apply(t, [&](platform::Transform& a) { a.localPosition.x = x; });
}
platform::Transform* VokSetY(platform::Transform* t, float y) {
  return Apply(t, [&](platform::Transform& a) { a.localPosition.y = y; });
}
platform::Transform* VokSetZ(platform::Transform* t, float z) {
  return Apply(t, [&](platform::Transform& a) { a.localPosition.z = z; });
}
platform::Transform* VokSetXY(platform::Transform* t, float x, float y) {
  // z keeps its value, unlike in VokSetXYZ, which replaces the whole position.
  return Apply(t, [&](platform::Transform& a) {
    a.localPosition.x = x;
    a.localPosition.y = y;
  });
}
platform::Transform* VokSetXYZ(platform::Transform* t, float x, float y, float z) {
  return Apply(t, [&](platform::Transform& a) { a.localPosition = {x, y, z}; });
}
platform::Transform* VokSetScaleX(platform::Transform* t, float x) {
  return Apply(t, [&](platform::Transform& a) { a.localScale.x = x; });
}
platform::Transform* VokSetScaleY(platform::Transform* t, float y) {
  return Apply(t, [&](platform::Transform& a) { a.localScale.y = y; });
}
platform::Transform* VokSetScaleZ(platform::Transform* t, float z) {
  return Apply(t, [&](platform::Transform& a) { a.localScale.z = z; });
}
platform::Transform* VokSetScaleXY(platform::Transform* t, float x, float y) {
  return Apply(t, [&](platform::Transform& a) {
    a.localScale.x = x;
    a.localScale.y = y;
  });
}
platform::Transform* VokSetScaleAll(platform::Transform* t, float scale) {
  return Apply(t, [&](platform::Transform& a) { a.localScale = {scale, scale, scale}; });
}
platform::Transform* VokSetEulerAnglesX(platform::Transform* t, float x) {
  return EditEuler(t, [&](platform::Vector3& e) { e.x = x; });
}
platform::Transform* VokSetEulerAnglesY(platform::Transform* t, float y) {
  return EditEuler(t, [&](platform::Vector3& e) { e.y = y; });
}
platform::Transform* VokSetEulerAnglesZ(platform::Transform* t, float z) {
  return EditEuler(t, [&](platform::Vector3& e) { e.z = z; });
}
platform::Transform* VokReset(platform::Transform* t) {
  return Apply(t, [](platform::Transform& a) {
    a.localScale = {1, 1, 1};
    a.localPosition = {0, 0, 0};
    // The quaternion for no rotation: w is the cosine of half of 0 degrees, which is 1.
    a.localRotation = {0, 0, 0, 1};
  });
}

}  // namespace VardelEngine::VokUtil
