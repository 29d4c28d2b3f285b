#pragma once
#include <cstddef>
#include <string>

// Standard MIDI files (music, and effects played through the synthesiser),
// checked before FluidSynth reads them: it allocates a meta or system-
// exclusive event at the length the event claims.

namespace platform {

// A MIDI file of the game is some tens of KB; one past this is refused.
inline constexpr std::size_t kMaxMidiBytes = std::size_t{16} << 20;
// FluidSynth keeps every event in memory (about 48 bytes each): 16 MB of
// three-byte notes would cost 270 MB. The demo's tunes have some hundreds.
inline constexpr std::size_t kMaxMidiEvents = std::size_t{1} << 20;

bool LooksLikeMidi(const std::string& bytes);

// Every chunk and every event's length within the bytes that hold it; false
// with the reason in `why` ("is not a standard MIDI file", "is damaged (...)").
bool CheckMidi(const std::string& bytes, std::string& why);

}  // namespace platform
