// The launcher demo: the loading screen with a scripted update flow, a
// network-error dialog, a new-version offer and the package download panel,
// fetching from a package server on 127.0.0.1. It shows every launcher
// screen through whichever front end runs, with no servers of the publisher.
#pragma once

#include <string>

namespace vardel::demo {

// Builds the scene; `packageUrl` is where the offered package is downloaded
// from, `pictureUrl` the loading screen's background picture.
void BuildLauncherScene(const std::string& packageUrl, const std::string& pictureUrl);

}  // namespace vardel::demo
