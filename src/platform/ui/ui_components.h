// Registers the UI element types by name ("Canvas", "Camera",
// "RectTransform", "Text", "Image", "RawImage", "Button") so templates can
// create them. Idempotent; call before instantiating a UI template.
#pragma once

#include "platform/system/export.h"

namespace platform {

VARDEL_API void RegisterUiComponents();

}  // namespace platform
