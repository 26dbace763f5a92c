// A small scene that shows the engine working headless: objects, components,
// routines and waits, a log line per step, then a clean quit.
#pragma once

namespace vardel::demo {

void BuildScene();

}  // namespace vardel::demo
