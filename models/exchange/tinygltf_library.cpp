// The one translation unit that compiles tinygltf. The target defines that
// pictures are neither decoded nor written (the meshes name theirs by file);
// files are read only through the reader's own callbacks (gltf_model.cpp).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
