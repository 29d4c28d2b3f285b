// A MIDI file (music, or an effect played through the synthesiser): what the
// game's check lets through is parsed and started by FluidSynth, without a
// SoundFont, a few blocks long; a refusal always says why.
#include <fluidsynth.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/MidiFile.h"

namespace {

fluid_synth_t* Synth() {
  static fluid_synth_t* synth = [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
      fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    return new_fluid_synth(settings);
  }();
  return synth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = fuzz::Bytes(data, size);
  std::string why;
  if (!platform::CheckMidi(bytes, why)) {
    fuzz::Check(!why.empty());
    return 0;
  }
  fluid_player_t* player = new_fluid_player(Synth());
  if (fluid_player_add_mem(player, bytes.data(), bytes.size()) == FLUID_OK &&
      fluid_player_play(player) == FLUID_OK) {
    std::vector<float> block(2 * 256);
    for (int i = 0; i < 8 && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING; ++i)
      fluid_synth_write_float(Synth(), 256, block.data(), 0, 2, block.data(), 1, 2);
  }
  fluid_player_stop(player);
  delete_fluid_player(player);
  fluid_synth_all_sounds_off(Synth(), -1);
  return 0;
}
