// Small math types with the engine's conventions: y is up, world units are metres.
#pragma once

#include <cmath>

#include "platform/system/export.h"

namespace platform {

struct VARDEL_API Vector2 {
  float x = 0, y = 0;
  friend bool operator==(const Vector2&, const Vector2&) = default;
  Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
};

struct VARDEL_API Vector3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vector3&, const Vector3&) = default;
  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // Multiplies component by component; this is neither a dot nor a cross product.
  Vector3 Scale(const Vector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
};

struct VARDEL_API Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Hamilton product, so order matters: for unit quaternions (a * b).Rotate(v) equals
  // a.Rotate(b.Rotate(v)), with the right operand applied first.
  Quaternion operator*(const Quaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Expects a unit quaternion; any other length distorts the result instead of giving a pure
  // rotation. For 90 degrees about y, (0, 0.7071, 0, 0.7071), and v = (0, 0, 1), t is (1.4142, 0,
  // 0) and the result is (1, 0, 0).
  Vector3 Rotate(const Vector3& v) const {
    // v' = v + 2w(u x v) + 2u x (u x v)
    const Vector3 u{x, y, z};
    const Vector3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
    return {v.x + w * t.x + (u.y * t.z - u.z * t.y), v.y + w * t.y + (u.z * t.x - u.x * t.z),
            v.z + w * t.z + (u.x * t.y - u.y * t.x)};
  }
  // Rotation about the axis (x, y, z) (need not be normalised) by degrees.
  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    const float length = axis.Magnitude();
    // A zero axis has no direction, and dividing by its length below would fill the quaternion
    // with NaN.
    if (length == 0) return identity();
    // Dividing by 360 converts to radians and halves the angle in one step: 90 degrees gives about
    // 0.785.
    const float half = degrees * 3.14159265358979f / 360.0f;
    // Dividing by the length here normalises the axis as it is scaled by the sine.
    const float s = std::sin(half) / length;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
  }
};

struct VARDEL_API Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

struct VARDEL_API Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
