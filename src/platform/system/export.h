// What libvardel.so exports: everything is built hidden
// (-fvisibility=hidden), and the interface that game modules and the player
// link against is marked on its declarations:
//
//   class VARDEL_API Loader { ... };
//   VARDEL_API std::string PrintablePath(std::string_view text);
#pragma once

#define VARDEL_API __attribute__((visibility("default")))
