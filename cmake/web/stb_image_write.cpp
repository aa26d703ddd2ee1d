// The PNG writer's implementation for the web build. On the desktop Debian's libstb carries it; its
// headers alone come with the package, so the web build compiles it from them.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
