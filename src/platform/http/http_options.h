// Per-request limits of the HTTP facility. Every request starts from the
// client's defaults (HttpClient::defaults()), which callers rarely touch; a
// request may override them before it is sent.
//
// Thread-safety: plain value type.
#pragma once

#include <cstddef>

namespace platform {

struct HttpOptions {
  // Seconds to establish a connection (TCP and TLS) before the request fails.
  double connectTimeout = 10;
  // Seconds without any byte received (or sent) before the transfer fails.
  // Measured on the player's clock, so a test can drive it by hand.
  double stallTimeout = 30;
  // Largest body kept in memory; a longer response fails. File downloads are
  // not bounded by it.
  std::size_t maxBodyBytes = std::size_t{256} << 20;
  long maxRedirects = 10;
};

}  // namespace platform
