// Tests reach the development server's raw loopback server by the name they
// always used.
#pragma once

#include "dev_server/raw_server.h"

namespace test_support {

using dev_server::RawConnection;
using dev_server::RawHttpServer;

}  // namespace test_support
