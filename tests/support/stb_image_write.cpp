// stb's PNG/JPEG writer, alone in this file so the sanitizer exception in
// CMakeLists.txt covers stb and nothing else.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
