/* The image reader and writer of stb, whose headers hold their code: Debian
   builds them into a library for Linux; the Windows tree compiles them here. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
