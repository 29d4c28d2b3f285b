// A .x model: read into the engine's mesh arrays or refused, every index
// inside the vertices and every subset inside the indices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/XFileLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::XFileMesh mesh;
  std::string error;
  if (!platform::ParseXFile(std::string(reinterpret_cast<const char*>(data), size), mesh, &error)) {
    if (error.empty() || !mesh.indices.empty()) std::abort();
    return 0;
  }
  if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) std::abort();
  for (std::uint32_t i : mesh.indices)
    if (i >= mesh.vertices.size()) std::abort();
  if (mesh.subsets.size() != mesh.materials.size()) std::abort();
  for (const platform::XFileSubset& s : mesh.subsets)
    if (static_cast<std::size_t>(s.firstIndex) + s.indexCount > mesh.indices.size()) std::abort();
  return 0;
}
