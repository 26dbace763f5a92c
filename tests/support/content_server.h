// Tests reach the development server's loopback content server by the name
// they always used.
#pragma once

#include "dev_server/content_server.h"

namespace test_support {

using dev_server::Answer;
using dev_server::ContentServer;
using dev_server::Fault;

}  // namespace test_support
