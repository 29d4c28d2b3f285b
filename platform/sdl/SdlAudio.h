#pragma once
#include <memory>

#include "platform/AudioBackend.h"

namespace sdl {

// The real audio output: SDL2_mixer opens the device and decodes the WAV
// effects; one FluidSynth synthesizer with a General MIDI SoundFont plays the
// music and is mixed in with the effects at exact decibel gains. Returns null
// (after saying so on standard error) when no audio device opens; the game
// then plays silently. Without a SoundFont the effects still sound and the
// music stays off (also said on standard error).
std::unique_ptr<platform::AudioBackend> CreateAudio();

}  // namespace sdl
