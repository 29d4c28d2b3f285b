// The key-bindings file of the player's configuration folder: bindings that
// parse are written back to a text that parses to the same bindings, and no
// control drives two actions.
#include "engine/ActionMap.h"
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bindings = ParseBindings(fuzz::Bytes(data, size));
  if (!bindings) return 0;
  for (int i = 1; i < ActionId::Count; ++i)
    for (int j = i + 1; j < ActionId::Count; ++j)
      fuzz::Check(bindings->key[i] == Key::None || bindings->key[i] != bindings->key[j]);
  const auto again = ParseBindings(SerializeBindings(*bindings));
  fuzz::Check(again && *again == *bindings);
  return 0;
}
