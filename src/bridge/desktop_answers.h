// The desktop answers of the channel agent and the device bridges: what the
// desktop Java back end returns for the calls a desktop run depends on. The
// channel id, init address and report address come from ChannelAgent's mPc*
// fields, the device id and version from the engine's device facts, and
// "initialize" reports success through the registered listener, as a device
// would; DialogManager's boxes go to DialogManager::desktopFrontEnd.
// Everything else is logged by the back end.
//
// Thread-safety: main thread only.
#pragma once

namespace Zad {

// Registers the answers once per process.
void InstallDesktopAnswers();

}  // namespace Zad
