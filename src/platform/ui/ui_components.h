// Registers the UI element types by name ("Canvas", "Camera",
// "RectTransform", "Text", "Image", "RawImage", "Button") so templates can
// create them. Idempotent; call before instantiating a UI template.
#pragma once

namespace platform {

void RegisterUiComponents();

}  // namespace platform
