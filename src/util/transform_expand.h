// TransformExpand: one-line edits of a transform's local position, scale and
// Euler angles (degrees, the engine's Z-then-X-then-Y order). Each returns
// the same transform for chaining; a null transform is passed through.
//
//   VokSetXY(panel->transform(), 0, 120)->VokSetScaleAll(1.5f);
//
// Thread-safety: main thread only.
#pragma once

#include "platform/objects/math.h"
#include "platform/objects/transform.h"
#include "platform/system/export.h"

namespace VardelEngine::VokUtil {

VARDEL_API platform::Transform* VokSetX(platform::Transform* transform, float x);
VARDEL_API platform::Transform* VokSetY(platform::Transform* transform, float y);
VARDEL_API platform::Transform* VokSetZ(platform::Transform* transform, float z);
VARDEL_API platform::Transform* VokSetXY(platform::Transform* transform, float x, float y);
VARDEL_API platform::Transform* VokSetXYZ(platform::Transform* transform, float x, float y, float z);
VARDEL_API platform::Transform* VokSetScaleX(platform::Transform* transform, float x);
VARDEL_API platform::Transform* VokSetScaleY(platform::Transform* transform, float y);
VARDEL_API platform::Transform* VokSetScaleZ(platform::Transform* transform, float z);
VARDEL_API platform::Transform* VokSetScaleXY(platform::Transform* transform, float x, float y);
VARDEL_API platform::Transform* VokSetScaleAll(platform::Transform* transform, float scale);
VARDEL_API platform::Transform* VokSetEulerAnglesX(platform::Transform* transform, float x);
VARDEL_API platform::Transform* VokSetEulerAnglesY(platform::Transform* transform, float y);
VARDEL_API platform::Transform* VokSetEulerAnglesZ(platform::Transform* transform, float z);
// Scale (1,1,1), position (0,0,0), Euler angles (0,0,0).
VARDEL_API platform::Transform* VokReset(platform::Transform* transform);

// Local Euler angles in degrees, each in [0, 360).
VARDEL_API platform::Vector3 LocalEulerAngles(const platform::Transform& transform);
VARDEL_API void SetLocalEulerAngles(platform::Transform& transform, const platform::Vector3& degrees);

}  // namespace VardelEngine::VokUtil
