// Generates the demo campaign's sounds and music into <Music folder>/SE and
// <Music folder>/MIDI: short synthesised WAV effects and a looping title tune
// written note by note as a standard MIDI file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWavRate = 22050;
constexpr double kPi = 3.14159265358979323846;

void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void Put32Be(std::string& s, unsigned v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "content_audio: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

// 16-bit mono PCM WAV from samples in -1..1.
std::string Wav(const std::vector<double>& samples) {
  std::string data;
  for (double v : samples) {
    const int s = static_cast<int>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    Put16(data, static_cast<unsigned>(s) & 0xFFFF);
  }
  std::string w = "RIFF";
  Put32(w, static_cast<unsigned>(36 + data.size()));
  w += "WAVEfmt ";
  Put32(w, 16);
  Put16(w, 1);  // PCM
  Put16(w, 1);  // mono
  Put32(w, kWavRate);
  Put32(w, kWavRate * 2);
  Put16(w, 2);
  Put16(w, 16);
  w += "data";
  Put32(w, static_cast<unsigned>(data.size()));
  return w + data;
}

// The cursor tick: a short bright click with a little noise, dying in ~30 ms.
std::vector<double> DirKey() {
  std::vector<double> s;
  std::uint32_t noise = 12345;
  const int n = kWavRate * 40 / 1000;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kWavRate;
    noise = noise * 1664525u + 1013904223u;
    const double white = (static_cast<double>(noise >> 8) / (1 << 24)) * 2.0 - 1.0;
    const double env = std::exp(-t / 0.006);
    s.push_back(env * (0.55 * std::sin(2 * kPi * 1800 * t) + 0.15 * white));
  }
  return s;
}

// The confirm chime: two rising notes, a little hollow (odd harmonics).
std::vector<double> DecideKey() {
  std::vector<double> s;
  struct Note { double freq, start, length; };
  const Note notes[] = {{987.77, 0.0, 0.07}, {1318.51, 0.07, 0.16}};
  const int n = kWavRate * 240 / 1000;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kWavRate;
    double v = 0;
    for (const Note& note : notes) {
      const double u = t - note.start;
      if (u < 0 || u > note.length) continue;
      const double attack = std::min(1.0, u / 0.004);
      const double release = std::min(1.0, (note.length - u) / 0.01);
      const double env = attack * release * std::exp(-u / 0.09);
      const double w = 2 * kPi * note.freq * u;
      v += env * (0.5 * std::sin(w) + 0.15 * std::sin(3 * w) + 0.05 * std::sin(5 * w));
    }
    s.push_back(v);
  }
  return s;
}

// --- the title tune ----------------------------------------------------------

constexpr int kDivision = 480;  // ticks per beat

struct Event {
  int tick;
  int order;  // at one tick: meta and controls first, then note-offs, then note-ons
  std::string bytes;
};

struct Track {
  std::vector<Event> events;
  int end = 0;

  void Add(int tick, int order, std::string bytes) {
    events.push_back({tick, order, std::move(bytes)});
  }
  void Control(int tick, int channel, int controller, int value) {
    Add(tick, 0, {static_cast<char>(0xB0 | channel), static_cast<char>(controller),
                  static_cast<char>(value)});
  }
  void Program(int tick, int channel, int program) {
    Add(tick, 0, {static_cast<char>(0xC0 | channel), static_cast<char>(program)});
  }
  void Note(int tick, int length, int channel, int key, int velocity) {
    Add(tick, 2, {static_cast<char>(0x90 | channel), static_cast<char>(key),
                  static_cast<char>(velocity)});
    Add(tick + length, 1, {static_cast<char>(0x80 | channel), static_cast<char>(key), 0});
  }
  void Meta(int tick, int type, const std::string& data) {
    std::string b = {static_cast<char>(0xFF), static_cast<char>(type),
                     static_cast<char>(data.size())};
    Add(tick, 0, b + data);
  }

  std::string Chunk() {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string body;
    int last = 0;
    auto delta = [&body](int d) {
      unsigned v = static_cast<unsigned>(d);
      char buf[5];
      int n = 0;
      buf[n++] = static_cast<char>(v & 0x7F);
      while (v >>= 7) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
      while (n--) body += buf[n];
    };
    for (const Event& e : events) {
      delta(e.tick - last);
      last = e.tick;
      body += e.bytes;
    }
    delta(std::max(0, end - last));
    body += std::string("\xFF\x2F\x00", 3);
    std::string chunk = "MTrk";
    Put32Be(chunk, static_cast<unsigned>(body.size()));
    return chunk + body;
  }
};

struct Step { int key; double beats; };  // key 0 = rest

std::string TitleTune() {
  const int bars = 8;
  const int end = bars * 4 * kDivision;

  Track tempo;
  tempo.Meta(0, 0x03, "Title");
  tempo.Meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));  // 4/4
  const unsigned usPerBeat = 60000000 / 112;
  tempo.Meta(0, 0x51, {static_cast<char>(usPerBeat >> 16), static_cast<char>(usPerBeat >> 8),
                       static_cast<char>(usPerBeat)});
  tempo.end = end;

  // Melody: brass over D minor - B flat - F - C - D minor - G minor - A - A.
  Track melody;
  melody.Program(0, 0, 61);      // brass section
  melody.Control(0, 0, 7, 100);  // channel volume
  melody.Control(0, 0, 10, 64);
  const std::vector<Step> tune = {
      {74, 1}, {69, .5}, {74, .5}, {77, 1}, {76, .5}, {74, .5},
      {74, 1.5}, {72, .5}, {70, 1}, {65, 1},
      {69, 1}, {72, .5}, {77, .5}, {76, 1}, {72, 1},
      {76, 1.5}, {74, .5}, {72, 1}, {67, 1},
      {74, 1}, {77, .5}, {81, .5}, {81, 1}, {79, .5}, {77, .5},
      {79, 1}, {74, .5}, {70, .5}, {74, 1}, {79, 1},
      {76, 1}, {73, .5}, {76, .5}, {69, 1}, {73, 1},
      {73, 1}, {76, 1}, {81, 1.5}, {0, .5},
  };
  int tick = 0;
  for (const Step& s : tune) {
    const int len = static_cast<int>(s.beats * kDivision);
    if (s.key) melody.Note(tick, len * 9 / 10, 0, s.key, 96);
    tick += len;
  }
  melody.end = end;

  // Strings: one held chord a bar.
  Track strings;
  strings.Program(0, 1, 48);  // string ensemble
  strings.Control(0, 1, 7, 76);
  strings.Control(0, 1, 10, 40);
  const std::vector<std::vector<int>> chords = {
      {50, 53, 57}, {46, 50, 53}, {53, 57, 60}, {48, 52, 55},
      {50, 53, 57}, {50, 55, 58}, {49, 52, 57}, {49, 52, 57}};
  for (int bar = 0; bar < bars; ++bar) {
    for (int key : chords[bar]) strings.Note(bar * 4 * kDivision, 4 * kDivision - 10, 1, key, 70);
  }
  strings.end = end;

  // Bass: root, root, octave, fifth, root.
  Track bass;
  bass.Program(0, 2, 33);  // finger bass
  bass.Control(0, 2, 7, 104);
  bass.Control(0, 2, 10, 64);
  const int roots[] = {38, 34, 41, 36, 38, 43, 45, 45};
  for (int bar = 0; bar < bars; ++bar) {
    const int r = roots[bar];
    const Step pattern[] = {{r, 1}, {r, .5}, {r + 12, .5}, {r + 7, 1}, {r, 1}};
    int t = bar * 4 * kDivision;
    for (const Step& s : pattern) {
      const int len = static_cast<int>(s.beats * kDivision);
      bass.Note(t, len * 8 / 10, 2, s.key, 92);
      t += len;
    }
  }
  bass.end = end;

  // Drums (channel 10): kick on 1 and 3, snare on 2 and 4, closed hi-hat on
  // the eighths, a snare roll into the loop.
  Track drums;
  drums.Control(0, 9, 7, 90);
  for (int bar = 0; bar < bars; ++bar) {
    const int b = bar * 4 * kDivision;
    for (int e = 0; e < 8; ++e) drums.Note(b + e * kDivision / 2, 60, 9, 42, e % 2 ? 50 : 70);
    drums.Note(b, 120, 9, 36, 100);
    drums.Note(b + 2 * kDivision, 120, 9, 36, 96);
    drums.Note(b + kDivision, 120, 9, 38, 90);
    drums.Note(b + 3 * kDivision, 120, 9, 38, 90);
  }
  for (int i = 0; i < 4; ++i) {
    drums.Note(end - kDivision + i * kDivision / 4, 60, 9, 38, 60 + i * 12);
  }
  drums.end = end;

  std::vector<Track*> tracks = {&tempo, &melody, &strings, &bass, &drums};
  std::string midi = "MThd";
  Put32Be(midi, 6);
  midi += std::string("\x00\x01", 2);  // format 1
  midi += static_cast<char>(0);
  midi += static_cast<char>(tracks.size());
  midi += static_cast<char>(kDivision >> 8);
  midi += static_cast<char>(kDivision & 0xFF);
  for (Track* t : tracks) midi += t->Chunk();
  return midi;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_audio <GameData/Music folder>\n");
    return 2;
  }
  const fs::path music = argv[1];
  std::error_code ec;
  fs::create_directories(music / "SE", ec);
  fs::create_directories(music / "MIDI", ec);
  bool ok = WriteFile(music / "SE" / "DirKey.wav", Wav(DirKey()));
  ok = WriteFile(music / "SE" / "DecideKey.wav", Wav(DecideKey())) && ok;
  ok = WriteFile(music / "MIDI" / "Title.mid", TitleTune()) && ok;
  return ok ? 0 : 1;
}
