/*
 * Loads effects into memory as 16-bit stereo samples, plays MIDI music through a synthesizer, and
 * sums both in one callback that the mixer library runs on its audio thread. Game calls do not
 * touch the output; they change the voice list, the player or the gains, and the next callback
 * picks that up. One mutex guards the state shared with that thread, while the gains are atomics.
 * Opening must come first, because it picks the SoundFont that both the music and MIDI effects
 * depend on and installs the callback last.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/MidiFile.h"
#include "platform/WavFile.h"

namespace sdl {
namespace {

using platform::GainFromHundredthsDb;
using platform::LooksLikeMidi;
using platform::SoundHandle;
using platform::SoundPath;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// At 44100 Hz a chunk is about 23 ms, which is roughly how late a newly started sound can be
// picked up.
constexpr int kChunkFrames = 1024;
// The synthesizer's own level; the game's volumes are applied on top of it.
constexpr float kSynthGain = 0.5f;
// A MIDI file used as an effect is rendered once, at most this long.
constexpr int kMaxMidiEffectSeconds = 60;

// The largest SoundFont used (Debian's largest General MIDI one,
// fluid-soundfont-gm, is 149 MB).
constexpr std::size_t kMaxSoundFontBytes = std::size_t{256} << 20;

// The first General MIDI SoundFont found: FluidSynth's own default, then the
// places Debian's SoundFont packages install to.
std::string FindSoundFont(fluid_settings_t* settings) {
  std::vector<std::string> candidates;
  char* def = nullptr;
  // The settings object owns the returned string, so it is copied and not freed here.
  if (fluid_settings_getstr_default(settings, "synth.default-soundfont", &def) == FLUID_OK &&
      def && *def) {
    candidates.emplace_back(def);
  }
  for (const char* c : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                        "/usr/share/sounds/sf3/default-GM.sf3"}) {
    candidates.emplace_back(c);
  }
  for (const std::string& c : candidates) {
    // The error code keeps the file checks from throwing. A size that cannot be read comes back as
    // the largest value and so fails the limit too.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(c, ec)) continue;
    // FluidSynth reads a SoundFont's samples into memory whole.
    if (std::filesystem::file_size(c, ec) > kMaxSoundFontBytes) {
      std::fprintf(stderr, "tessarin-grux: SoundFont %s is larger than %zu MB: not used\n", c.c_str(),
                   kMaxSoundFontBytes >> 20);
      continue;
    }
    if (fluid_is_soundfont(c.c_str())) return c;
  }
  // Reached only when no candidate was accepted. The empty result is what callers take as music
  // off.
  std::string looked;
  for (const std::string& c : candidates) looked += (looked.empty() ? "" : ", ") + c;
  std::fprintf(stderr, "tessarin-grux: no General MIDI SoundFont found (looked for %s): music is off\n",
               looked.c_str());
  return {};
}

fluid_settings_t* NewSynthSettings() {
  fluid_settings_t* s = new_fluid_settings();
  if (!s) return nullptr;
  fluid_settings_setnum(s, "synth.sample-rate", kRate);
  fluid_settings_setnum(s, "synth.gain", kSynthGain);
  // The player advances with the samples we render, not with a timer thread.
  fluid_settings_setstr(s, "player.timing-source", "sample");
  fluid_settings_setint(s, "synth.cpu-cores", 1);
  return s;
}

// A synthesizer with the SoundFont loaded; null when that fails.
struct Synth {
  // The synthesizer uses the settings for as long as it lives, so the destructor deletes it first.
  // A failed Open leaves whatever it had made for the destructor to free.
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;

  bool Open(const std::string& soundFont) {
    settings = NewSynthSettings();
    if (!settings) return false;
    synth = new_fluid_synth(settings);
    if (!synth) return false;
    return fluid_synth_sfload(synth, soundFont.c_str(), 1) != FLUID_FAILED;
  }
  ~Synth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

// The piece has played its last tick. (The player's own "done" comes only
// after a grace time of seconds for ringing notes, too late for a loop.)
bool PieceEnded(fluid_player_t* player) {
  // A total of 0 means no end tick is known; without that test, 0 >= 0 would report the end at
  // once.
  if (fluid_player_get_status(player) == FLUID_PLAYER_DONE) return true;
  const int total = fluid_player_get_total_ticks(player);
  return total > 0 && fluid_player_get_current_tick(player) >= total;
}

// Sums beyond full scale are clipped instead of wrapping round. The cast truncates toward zero:
// 0.5 gives 16383, and anything smaller than 1/32767 becomes exact silence, which RenderMidi's
// trimming relies on.
inline Sint16 ToS16(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<Sint16>(v * 32767.0f);
}

class SdlAudio final : public platform::AudioBackend {
 public:
  ~SdlAudio() override {
    // The hook is removed without holding mu_: a running mix needs that mutex to finish, so
    // waiting for it under the lock would deadlock. After this no callback can reach the player or
    // the synthesizer, and the player goes before the synthesizer it drives.
    if (open_) {
      Mix_HookMusic(nullptr, nullptr);  // waits for a mix in progress
      Mix_CloseAudio();
    }
    {
      std::lock_guard lock(mu_);
      if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
      }
    }
    music_.reset();
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Fails only when there is no audio output; a missing or unusable SoundFont still returns true,
  // with music_ null and soundFont_ empty.
  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "tessarin-grux: no audio (%s): playing silently\n", SDL_GetError());
      return false;
    }
    audioInit_ = true;
    // No format changes allowed: SDL converts for the device, and the mix
    // below can count on 16-bit stereo at kRate.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kChunkFrames, nullptr, 0) != 0) {
      std::fprintf(stderr, "tessarin-grux: no audio device (%s): playing silently\n",
                   Mix_GetError());
      return false;
    }
    open_ = true;
    // Room for four chunks, 8192 floats, so that the audio thread normally has no need to
    // allocate.
    mixBuffer_.resize(kChunkFrames * 4 * kChannels);

    fluid_settings_t* probe = new_fluid_settings();
    soundFont_ = probe ? FindSoundFont(probe) : std::string();
    if (probe) delete_fluid_settings(probe);
    if (!soundFont_.empty()) {
      music_ = std::make_unique<Synth>();
      if (!music_->Open(soundFont_)) {
        std::fprintf(stderr, "tessarin-grux: SoundFont %s cannot be loaded: music is off\n",
                     soundFont_.c_str());
        music_.reset();
        soundFont_.clear();
      } else {
        std::error_code ec;
        // The standard names may be symbolic links, so the message also gives the file they lead
        // to.
        const auto real = std::filesystem::canonical(soundFont_, ec);
        if (!ec && real.string() != soundFont_) {
          std::fprintf(stderr, "tessarin-grux: music uses the SoundFont %s (%s)\n",
                       soundFont_.c_str(), real.string().c_str());
        } else {
          std::fprintf(stderr, "tessarin-grux: music uses the SoundFont %s\n", soundFont_.c_str());
        }
      }
    }
    // Installed last because the callback may run at once on the audio thread, and music_ is set
    // above without the lock.
    Mix_HookMusic(&SdlAudio::MixCallback, this);
    return true;
  }

  // --- effects
  SoundHandle LoadSound(const std::filesystem::path& file, bool midi, std::string& why) override {
    std::string bytes;
    if (!platform::ReadAudioFile(file, std::max(platform::kMaxWavBytes, platform::kMaxMidiBytes), bytes, why))
      return 0;
    // A standard MIDI file goes through our synthesizer even without the
    // flag, so that it always sounds the same as the music.
    const bool isMidi = midi || (bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0);
    std::vector<Sint16> pcm;
    // On failure the decoder's own reason is kept; only a successful decode without samples gets
    // this one.
    if (isMidi ? RenderMidi(bytes, pcm, why) : platform::DecodeWav(bytes, kRate, pcm, why)) {
      if (pcm.empty()) why = "holds no sound";
    }
    if (pcm.empty()) return 0;
    // Reading and decoding are done before the lock is taken, so a long MIDI rendering does not
    // hold up the mix.
    std::lock_guard lock(mu_);
    const SoundHandle h = next_++;
    sounds_[h] = std::move(pcm);
    return h;
  }

  void FreeSound(SoundHandle sound) override {
    std::lock_guard lock(mu_);
    // Voices point into the stored samples, so both must go under the same lock or the mixer could
    // read freed memory.
    std::erase_if(voices_, [sound](const Voice& v) { return v.sound == sound; });
    sounds_.erase(sound);
  }

  bool PlaySound(SoundHandle sound, SoundPath path, bool loop) override {
    std::lock_guard lock(mu_);
    auto it = sounds_.find(sound);
    if (it == sounds_.end()) return false;
    // The primary path holds one voice at a time, so a new sound replaces the old one. Voices on
    // the other path overlap freely, even for the same sound.
    if (path == SoundPath::Primary) {
      std::erase_if(voices_, [](const Voice& v) { return v.path == SoundPath::Primary; });
    }
    voices_.push_back(Voice{sound, &it->second, 0, path, loop});
    return true;
  }

  void StopAllSounds() override {
    std::lock_guard lock(mu_);
    voices_.clear();
  }

  bool SetMasterVolume(int volume) override {
    // Scales the effects on both paths; the music has only its own gain.
    masterGain_ = GainFromHundredthsDb(volume);
    return true;
  }

  bool SetPathVolume(SoundPath path, int volume) override {
    (path == SoundPath::Primary ? path1Gain_ : path2Gain_) = GainFromHundredthsDb(volume);
    return true;
  }

  int CountPlayingSounds() const override {
    std::lock_guard lock(mu_);
    return static_cast<int>(voices_.size());
  }

  // --- music
  bool PlayMusic(const std::filesystem::path& file, std::string& why) override {
    std::string bytes;
    const bool readable =
        platform::ReadAudioFile(file, platform::kMaxMidiBytes, bytes, why) && platform::CheckMidi(bytes, why);
    std::lock_guard lock(mu_);
    // The old piece stops even when the new file turns out to be unreadable.
    StopMusicLocked();
    if (!readable) return false;
    if (!music_) {
      why.clear();  // music is off, as was said at the start
      return false;
    }
    player_ = new_fluid_player(music_->synth);
    if (!player_) {
      why = "cannot be played (the synthesiser has no player for it)";
      return false;
    }
    // FluidSynth copies the data, so the local buffer may go when this returns. Playing only marks
    // the player as started; its ticks advance as Mix renders samples.
    if (fluid_player_add_mem(player_, bytes.data(), bytes.size()) != FLUID_OK ||
        fluid_player_play(player_) != FLUID_OK) {
      delete_fluid_player(player_);
      player_ = nullptr;
      why = "cannot be played (not a MIDI file the synthesiser reads)";
      return false;
    }
    endReported_ = false;
    return true;
  }

  void StopMusic() override {
    std::lock_guard lock(mu_);
    StopMusicLocked();
  }

  bool SetMusicVolume(int volume) override {
    musicGain_ = GainFromHundredthsDb(volume);
    return music_ != nullptr;
  }

  bool IsMusicPlaying() const override {
    std::lock_guard lock(mu_);
    // Turns false when the last tick is reported, although the player stays and its notes may
    // still ring.
    return player_ != nullptr && !endReported_;
  }

  // The callback runs on the audio thread with mu_ held. It must be quick and must not call a
  // method here that takes the lock, since the mutex is not recursive.
  void SetMusicEndCallback(std::function<void()> callback) override {
    std::lock_guard lock(mu_);
    endCallback_ = std::move(callback);
  }

  bool TakeMusicEnd() override {
    std::lock_guard lock(mu_);
    // Reading clears the flag, so each end is delivered once.
    const bool pending = pendingEnd_;
    pendingEnd_ = false;
    return pending;
  }

 private:
  struct Voice {
    SoundHandle sound;
    const std::vector<Sint16>* pcm;  // interleaved stereo
    std::size_t frame;
    SoundPath path;
    bool loop;
  };

  // The caller must hold mu_. Deleting the player does not silence notes already sounding, hence
  // the call for all channels (-1). Clearing pendingEnd_ keeps the old piece's end from being
  // taken for the next one's.
  void StopMusicLocked() {
    if (player_) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
      player_ = nullptr;
    }
    if (music_) fluid_synth_all_sounds_off(music_->synth, -1);
    pendingEnd_ = false;
    endReported_ = false;
  }

  // A MIDI effect played once through a synthesizer of its own into a sound.
  bool RenderMidi(const std::string& bytes, std::vector<Sint16>& pcm, std::string& why) const {
    pcm.clear();
    if (!platform::CheckMidi(bytes, why)) return false;
    if (soundFont_.empty()) {
      why = "cannot be played: no SoundFont, music is off";
      return false;
    }
    // A separate synthesizer leaves the music's notes and channels alone and needs no lock.
    Synth synth;
    fluid_player_t* player = synth.Open(soundFont_) ? new_fluid_player(synth.synth) : nullptr;
    if (!player) {
      why = "cannot be played (the synthesiser cannot start)";
      return false;
    }
    if (fluid_player_add_mem(player, bytes.data(), bytes.size()) == FLUID_OK &&
        fluid_player_play(player) == FLUID_OK) {
      std::vector<float> block(kChunkFrames * kChannels);
      // Integer division gives 2583 whole blocks for 60 seconds, and 21 tail blocks, just under
      // half a second. The tail counts down only once the piece has ended.
      const int maxBlocks = kMaxMidiEffectSeconds * kRate / kChunkFrames;
      int tailBlocks = kRate / 2 / kChunkFrames;  // let the last notes ring out
      for (int i = 0; i < maxBlocks && tailBlocks > 0; ++i) {
        // Left and right go to the same buffer at offsets 0 and 1 with a step of 2, which
        // interleaves them.
        fluid_synth_write_float(synth.synth, kChunkFrames, block.data(), 0, 2, block.data(), 1, 2);
        for (float v : block) pcm.push_back(ToS16(v));
        if (PieceEnded(player)) --tailBlocks;
      }
    }
    // The player must be deleted before synth goes out of scope.
    fluid_player_stop(player);
    delete_fluid_player(player);
    // Drops whole silent frames from the end, keeping left and right paired. A wholly silent piece
    // ends up empty, which LoadSound rejects.
    while (pcm.size() >= 2 && pcm[pcm.size() - 1] == 0 && pcm[pcm.size() - 2] == 0) {
      pcm.resize(pcm.size() - 2);
    }
    return true;
  }

  static void MixCallback(void* self, Uint8* stream, int len) {
    // The length is in bytes, four to a stereo frame: 4096 bytes are 1024 frames.
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<Sint16*>(stream), len / (2 * kChannels));
  }

  // Runs on the audio thread: music, then every effect voice, summed in float
  // at their gains and written as 16-bit samples.
  void Mix(Sint16* out, int frames) {
    const std::size_t samples = static_cast<std::size_t>(frames) * kChannels;
    std::lock_guard lock(mu_);
    if (mixBuffer_.size() < samples) mixBuffer_.resize(samples);
    float* buf = mixBuffer_.data();
    std::fill(buf, buf + samples, 0.0f);

    if (player_ && music_) {
      // This overwrites the buffer instead of adding to it, so the music must come before the
      // effects.
      fluid_synth_write_float(music_->synth, frames, buf, 0, 2, buf, 1, 2);
      const float g = musicGain_;
      for (std::size_t i = 0; i < samples; ++i) buf[i] *= g;
      // PieceEnded stays true from here on; endReported_ makes the report happen once while
      // rendering goes on for the ringing notes.
      if (!endReported_ && PieceEnded(player_)) {
        endReported_ = true;
        pendingEnd_ = true;
        if (endCallback_) endCallback_();
      }
    }

    const float master = masterGain_;
    // Dividing by 32768 brings 16-bit samples to the synthesizer's scale of -1 to 1: a sample of
    // 16384 at full gain adds 0.5.
    const float gains[2] = {master * path1Gain_ / 32768.0f, master * path2Gain_ / 32768.0f};
    for (Voice& v : voices_) {
      const float g = gains[v.path == SoundPath::Primary ? 0 : 1];
      const std::vector<Sint16>& pcm = *v.pcm;
      const std::size_t total = pcm.size() / kChannels;
      for (int f = 0; f < frames && total > 0; ++f) {
        // Checked before each read, so a loop wraps inside a block: a sound of 1000 frames fills a
        // 1024-frame block with frames 0 to 999, then 0 to 23.
        if (v.frame >= total) {
          if (!v.loop) break;
          v.frame = 0;
        }
        buf[f * 2] += pcm[v.frame * 2] * g;
        buf[f * 2 + 1] += pcm[v.frame * 2 + 1] * g;
        ++v.frame;
      }
    }
    // Finished voices leave here, which is what lowers CountPlayingSounds.
    std::erase_if(voices_, [](const Voice& v) {
      return !v.loop && v.frame >= v.pcm->size() / kChannels;
    });

    for (std::size_t i = 0; i < samples; ++i) out[i] = ToS16(buf[i]);
  }

  // Kept apart from open_ so that the destructor undoes just the steps that succeeded.
  bool audioInit_ = false;
  bool open_ = false;
  // Set only in Open, before the callback exists, so later reads need no lock.
  std::string soundFont_;

  mutable std::mutex mu_;  // everything below that the audio thread touches
  std::unique_ptr<Synth> music_;
  fluid_player_t* player_ = nullptr;
  bool endReported_ = false;
  bool pendingEnd_ = false;
  std::function<void()> endCallback_;
  // Voices keep pointers to these vectors; a map does not move its elements when others are added
  // or erased.
  std::map<SoundHandle, std::vector<Sint16>> sounds_;
  std::vector<Voice> voices_;
  // Starts at 1 because 0 is LoadSound's failure result.
  SoundHandle next_ = 1;
  std::vector<float> mixBuffer_;

  // Atomic so that volume changes need not wait for a mix; Mix reads each once per block.
  std::atomic<float> masterGain_{1.0f};
  std::atomic<float> path1Gain_{1.0f};
  std::atomic<float> path2Gain_{1.0f};
  std::atomic<float> musicGain_{1.0f};
};

}  // namespace

std::unique_ptr<platform::AudioBackend> CreateAudio() {
  auto audio = std::make_unique<SdlAudio>();
  // On failure the destructor releases whatever Open had already started.
  if (!audio->Open()) return nullptr;
  return audio;
}

}  // namespace sdl
