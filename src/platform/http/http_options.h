// Per-request limits of the HTTP facility. Every request starts from the
// client's defaults (HttpClient::Defaults()), which callers rarely touch; a
// request may override them before it is sent.
//
// Thread-safety: plain value type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/export.h"

namespace platform {

struct VARDEL_API HttpOptions {
  // Seconds to establish a connection (TCP and TLS) before the request fails.
  double connectTimeout = 10;
  // Seconds without any byte received (or sent) before the transfer fails.
  // Measured on the player's clock, so a test can drive it by hand.
  double stallTimeout = 30;
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds fails
  // (a trickle would otherwise pass the stall rule and hold its queue). Also
  // on the player's clock. A limit of 0 turns the rule off.
  double lowSpeedBytesPerSecond = 1024;
  double lowSpeedSeconds = 30;
  // Largest body kept in memory; a longer response fails.
  std::size_t maxBodyBytes = std::size_t{256} << 20;
  // Most memory reserved up front for a body from its declared length; the
  // rest is taken as the bytes arrive, so a length that promises more than
  // comes (or than can be had) costs nothing.
  std::size_t bodyReserveBytes = std::size_t{64} << 20;
  // Largest file a download may grow its file to; a longer answer fails.
  std::uint64_t maxFileBytes = std::uint64_t{2} << 30;
  long maxRedirects = 10;
  // A file of certificates TLS peers are verified against instead of the
  // system's (a private content server's own authority); empty: the system's.
  std::string caFile;
  // Each state change of the request as a plain console line (for
  // demonstration builds and tests; off by default).
  bool debugLog = false;
};

}  // namespace platform
