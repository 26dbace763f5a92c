// The update fixture plus what the update flow talks to: the development
// server (init, two content servers, report) on 127.0.0.1, the channel's init
// address pointing at it, the launcher's built-in templates and canvas for
// the dialogs, and preload texts of our own.
#pragma once

#include <memory>
#include <string>

#include "dev_server/dev_server.h"
#include "update/support/update_fixture.h"

namespace update_test {

class FlowFixture : public UpdateFixture {
 protected:
  FlowFixture();
  // The player goes before the server it talks to.
  ~FlowFixture() override { KillPlayer(); }

  // Writes a file of the content tree.
  void Content(const std::string& path, const std::string& bytes) { Write(tree_ + path, bytes); }
  // Starts the handshake and runs frames until `done`.
  bool Handshake(const std::function<bool()>& done);

  std::string tree_;
  std::unique_ptr<dev_server::DevServer> server_;
};

}  // namespace update_test
