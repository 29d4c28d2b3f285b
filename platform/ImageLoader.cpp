#include "platform/ImageLoader.h"

#include <SDL.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

// Debian's libstb provides the compiled implementation; only the declarations
// are included here.
#include <stb/stb_image.h>

#include "platform/ByteOrder.h"

namespace platform {

namespace {

bool SideOk(long long v) { return v > 0 && v <= kMaxImageSide; }

// The limits one decode checks and where it says why it refuses: a lying
// header must not ask for gigabytes before the pixels prove it wrong.
struct Check {
  // Held by reference, so a Check must not outlive the limits it was made from; here it is a local
  // of the decoding call.
  const ImageLimits& limits;
  std::string* why;

  // Keeps the first reason and drops later ones, so a specific message survives the general one a
  // decoder adds while it unwinds. It returns false so that callers can refuse and return in one
  // statement. A null `why` discards the text.
  bool Refuse(const std::string& reason) {
    if (why && why->empty()) *why = reason;
    return false;
  }
  // Takes long long so that unsigned 32-bit header fields and negated BMP heights arrive without
  // wrapping.
  bool Fits(long long w, long long h) {
    if (w <= 0 || h <= 0)
      return Refuse("its header gives the size " + std::to_string(w) + " x " + std::to_string(h));
    const long long side = limits.maxSide;
    if (w > side || h > side)
      return Refuse("it is " + std::to_string(w) + " x " + std::to_string(h) +
                    ", larger than the largest texture (" + std::to_string(side) + " x " +
                    std::to_string(side) + ")");
    // The budget counts four bytes per texel whatever the file's own depth: 1024 x 1024 needs
    // 4194304 bytes, shown as 4 MB. A picture that needs exactly maxBytes still passes.
    const auto bytes = static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) * 4;
    if (bytes > limits.maxBytes)
      return Refuse("its " + std::to_string(w) + " x " + std::to_string(h) + " texels (" +
                    std::to_string(bytes >> 20) + " MB) would take the textures past their " +
                    "budget (" + std::to_string(limits.maxBytes >> 20) + " MB left)");
    return true;
  }
};



bool StartsWith(const std::string& b, const char* magic, std::size_t n) {
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// Formats the game never loads, refused by their first bytes so that none of
// their decoders is ever reached (stb_image would try each in turn).
bool IsForeignFormat(const std::string& b) {
  // The second byte of a TGA is its colour-map type, and CheckTga accepts only 0 or 1 there. None
  // of these signatures has such a second byte, so testing them first cannot turn away a TGA that
  // CheckTga would accept.
  if (StartsWith(b, "GIF8", 4) || StartsWith(b, "8BPS", 4) || StartsWith(b, "#?", 2) ||
      StartsWith(b, "\x53\x80\xF6\x34", 4))
    return true;
  return b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7';  // PNM family
}

// Packs stb's or libpng's RGBA bytes into ARGB.
void PackRgba(const unsigned char* pixels, std::size_t count, std::vector<std::uint32_t>& argb) {
  argb.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = pixels + i * 4;
    // For example, the bytes 11 22 33 44 (hex; R, G, B, A) become 0x44112233.
    argb[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
              static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
}

bool DecodeWithStb(const std::string& bytes, DecodedImage& out, Check& check) {
  // stb_image takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return check.Refuse("the file is too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the header, which lets Fits judge the claimed size before stb_image allocates the
  // pixels.
  if (!stbi_info_from_memory(data, len, &w, &h, &channels))
    return check.Refuse(std::string("its header is damaged (") + stbi_failure_reason() + ")");
  if (!check.Fits(w, h)) return false;
  // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count
  // and is not used further.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
  if (!pixels) return check.Refuse(std::string("its pixels are damaged (") + stbi_failure_reason() + ")");
  // The load writes w and h again, and these are the values that size the copy, so they are
  // checked too. The pixels belong to stb_image and must be released on this path as well.
  if (!check.Fits(w, h)) {
    stbi_image_free(pixels);
    return false;
  }
  PackRgba(pixels, static_cast<std::size_t>(w) * static_cast<std::size_t>(h), out.argb);
  stbi_image_free(pixels);
  out.width = w;
  out.height = h;
  return true;
}

// --- BMP and TGA headers, checked before any decoder allocates

enum class BmpKind { Refused, Plain, RunLength };

// Width, height and depth from the header, and whether the bytes after the
// pixel offset can hold what it claims.
BmpKind CheckBmp(const std::string& b, Check& check) {
  const auto refuse = [&check](const char* why) {
    check.Refuse(std::string("its BMP header ") + why);
    return BmpKind::Refused;
  };
  // 26 bytes are the 14-byte file header plus the 12-byte core header, enough for every read in
  // the first branch below. The longer header needs its own check for 54.
  if (b.size() < 26) return refuse("is cut short");
  const std::uint32_t offset = Le32(b, 10), infoSize = Le32(b, 14);
  long long w = 0, h = 0;
  unsigned bits = 0, compression = 0;
  if (infoSize == 12) {  // OS/2 core header
    w = Le16(b, 18);
    h = static_cast<std::int16_t>(Le16(b, 20));
    bits = Le16(b, 24);
  } else if (infoSize >= 40 && infoSize <= 124) {
    if (b.size() < 14 + 40) return refuse("is cut short");
    w = static_cast<std::int32_t>(Le32(b, 18));
    h = static_cast<std::int32_t>(Le32(b, 22));
    bits = Le16(b, 28);
    compression = Le32(b, 30);
  } else {
    return refuse("has a header size no BMP has");
  }
  // A negative height marks a BMP stored from the top row down; only its magnitude matters for the
  // size. In long long even the lowest 32-bit value can be negated.
  if (h < 0) h = -h;
  if (!check.Fits(w, h)) return BmpKind::Refused;
  // The pixels may not overlap the headers or start past the end. This also keeps the subtraction
  // on the next line from wrapping.
  if (offset < 14 + infoSize || offset > b.size()) return refuse("puts the pixels outside the file");
  const std::size_t available = b.size() - offset;
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (compression == 1 || compression == 2) {  // RLE8, RLE4
    // A lower bound only: 800 x 600 is 480000 pixels, and 480000 / 255 gives 1882, so at least
    // 3762 bytes must follow the offset.
    if (bits != (compression == 1 ? 8u : 4u)) return refuse("gives a depth its compression cannot have");
    // Each two-byte run gives at most 255 pixels.
    if (available < 2 || pixels / 255 > available / 2 + 1) return refuse("claims more pixels than the file holds");
    return BmpKind::RunLength;
  }
  if (compression != 0 && compression != 3) return refuse("names a compression the game does not read");  // bitfields are plain
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return refuse("gives a depth no BMP has");
  // BMP rows are padded to four bytes. Three pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4
  // gives 12 bytes, while the last row needs only 9; two such rows need 21 bytes. Fits has already
  // ensured that h is at least 1, so h - 1 below cannot go negative.
  const std::size_t stride = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  // The last row may lack its padding.
  const std::size_t need = stride * static_cast<std::size_t>(h - 1) +
                           (static_cast<std::size_t>(w) * bits + 7) / 8;
  return available >= need ? BmpKind::Plain : refuse("claims more pixels than the file holds");
}

// TGA has no magic: a header that fits its own rules and data at least as
// long as the header says (stb_image fills what is missing with black).
bool CheckTga(const std::string& b, Check& check) {
  constexpr std::size_t kHeader = 18;
  // TGA has no magic number: bytes that are no picture at all end up here.
  const char* const notImage = "it is no picture the game reads (PNG, JPEG, BMP, TGA, DDS)";
  if (b.size() < kHeader) return check.Refuse(notImage);
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const unsigned idLength = p[0], mapType = p[1], type = p[2];
  const unsigned mapLength = Le16(b, 5), mapBits = p[7];
  const long long w = Le16(b, 12), h = Le16(b, 14);
  const unsigned bits = p[16];
  // Bit 3 of the type marks run-length data and the rest gives the kind of picture: type 10 is
  // base 2 with run-length packets. Base 1 uses a colour map, 2 holds colours and 3 holds grey
  // levels.
  const unsigned base = type & ~8u;
  bool header = mapType <= 1 && ((type & 8u) != 0 || type == base);
  if (base == 1) header = header && mapType == 1 && bits == 8;
  else if (base == 2) header = header && (bits == 15 || bits == 16 || bits == 24 || bits == 32);
  else if (base == 3) header = header && (bits == 8 || bits == 16);
  else header = false;
  if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
    header = false;
  if (!header) return check.Refuse(notImage);
  if (!check.Fits(w, h)) return false;
  // Map entries take whole bytes, so 15 bits count as 2. Without a map the length field is
  // ignored.
  const std::size_t mapBytes = mapType == 1 ? static_cast<std::size_t>(mapLength) * ((mapBits + 7) / 8) : 0;
  const std::size_t start = kHeader + idLength + mapBytes;
  if (start > b.size()) return check.Refuse("the file is cut short");
  const std::size_t available = b.size() - start;
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::size_t pixelBytes = (bits + 7) / 8;
  if (type & 8u) {  // run-length: a packet is one count byte and at most 128 pixels
    // Rounds up: 300 pixels need at least 3 packets. At 24 bits a packet takes at least 1 + 3
    // bytes, so fewer than 12 bytes of data are refused. Dividing the available bytes avoids a
    // product that might overflow.
    const std::size_t packets = (pixels + 127) / 128;
    if (available / (1 + pixelBytes) < packets) return check.Refuse("the file is cut short");
    return true;
  }
  if (available / pixelBytes < pixels) return check.Refuse("the file is cut short");
  return true;
}

// --- PNG and JPEG through libpng and libjpeg-turbo

struct PngSource {
  const std::string* bytes;
  std::size_t at;
};

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when enough bytes are left. Since `at`
  // is at most the size, the subtraction cannot wrap.
  if (length > src->bytes->size() - src->at) png_error(png, "truncated");
  std::memcpy(data, src->bytes->data() + src->at, length);
  src->at += length;
}

void PngError(png_structp png, png_const_charp message) {
  // The error pointer is the pngWhy string given to png_create_read_struct. libpng requires an
  // error handler not to return, hence the jump back to the setjmp in DecodePng.
  if (auto* why = static_cast<std::string*>(png_get_error_ptr(png)); why && why->empty())
    *why = std::string("its PNG data is damaged (") + message + ")";
  png_longjmp(png, 1);
}
// An empty handler rather than a null one: with null, libpng would print warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

// The longest chunk libpng may hold in memory; no picture of the game needs
// one near it (a 4096-wide row is 32 KB).
constexpr png_alloc_size_t kPngChunkMax = png_alloc_size_t{8} << 20;

// Every allocation libpng makes comes here. libpng 1.6.39 only warns about a
// chunk longer than its chunk limit (a benign error) and then allocates the
// chunk's claimed length for text, sPLT and eXIf chunks, so a 132-byte file
// could ask for 2 GB; this refuses any request past the limit as an error.
png_voidp PngMalloc(png_structp png, png_alloc_size_t size) {
  if (size > kPngChunkMax + 4096) {
    // No string object here: png_error does not return.
    char message[96];
    std::snprintf(message, sizeof message, "a chunk asks for %zu bytes, more than %zu MB",
                  static_cast<std::size_t>(size), static_cast<std::size_t>(kPngChunkMax >> 20));
    png_error(png, message);
  }
  return std::malloc(size);
}
void PngFree(png_structp, png_voidp p) { std::free(p); }

// Chunks the game has no use for: skipped as they are read, never held.
constexpr png_byte kPngIgnoredChunks[] = "bKGD\0eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sCAL\0sPLT\0sTER\0tEXt\0tIME\0zTXt";


// Every chunk's length against the bytes that follow it and the chunk limit,
// before libpng sees a chunk (it takes a length at its word).
bool CheckPngChunks(const std::string& b, Check& check) {
  for (std::size_t at = 8; at + 8 <= b.size();) {
    const std::uint32_t length = Be32(b, at);
    const std::string type = b.substr(at + 4, 4);
    for (const char c : type)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return check.Refuse("its PNG data is damaged (a chunk has no name)");
    const std::size_t left = b.size() - at - 8;
    if (length > left || left - length < 4)
      return check.Refuse("its PNG data is damaged (its " + type + " chunk claims " + std::to_string(length) +
                          " bytes, more than the " + std::to_string(left) + " left in the file)");
    if (type != "IDAT" && length > kPngChunkMax)
      return check.Refuse("its " + type + " chunk is " + std::to_string(length) + " bytes, more than " +
                          std::to_string(kPngChunkMax >> 20) + " MB");
    if (type == "IEND") break;
    at += 12 + std::size_t{length};
  }
  return true;
}

bool DecodePng(const std::string& bytes, DecodedImage& out, Check& check) {
  if (!CheckPngChunks(bytes, check)) return false;
  // libpng's own reason goes here; the size check's reason is set before it.
  std::string pngWhy;
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &pngWhy, PngError, PngWarning,
                                             nullptr, PngMalloc, PngFree);
  if (!png) return check.Refuse("no memory for the PNG reader");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngSource src{&bytes, 0};
  std::vector<unsigned char> pixels;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return check.Refuse(pngWhy.empty() ? std::string("its PNG data is damaged") : pngWhy);
  }
  // libpng's own guards, above ours so that ours gives the reason. A chunk
  // past its limit is an error, not a warning.
  png_set_benign_errors(png, 0);
  png_set_user_limits(png, 65535, 65535);
  png_set_chunk_malloc_max(png, kPngChunkMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPngIgnoredChunks,
                              static_cast<int>(sizeof kPngIgnoredChunks / 5));
  png_set_read_fn(png, &src, PngRead);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!check.Fits(w, h)) png_error(png, "size");
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 4) png_error(png, "layout");
  pixels.resize(static_cast<std::size_t>(w) * h * 4);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  PackRgba(pixels.data(), static_cast<std::size_t>(w) * h, out.argb);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  return true;
}

// `mgr` must stay the first member: libjpeg knows only a pointer to it, and JpegFail casts that
// pointer back to the whole struct to reach `jump`.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg expects error_exit not to return. The jump ends at the setjmp in DecodeJpeg, which must
// already have been reached.
void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// A warning means corrupt or missing data that libjpeg would fill with grey:
// refuse the picture instead.
void JpegWarn(j_common_ptr cinfo, int level) {
  // Levels of 0 and above are trace messages and are ignored.
  if (level < 0) JpegFail(cinfo);
}

// What libjpeg's whole-picture coefficient buffer takes (none for a picture
// of one scan, which is decoded a row of blocks at a time).
std::size_t JpegCoefficientBytes(jpeg_decompress_struct& cinfo) {
  if (!jpeg_has_multiple_scans(&cinfo)) return 0;
  std::size_t total = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    const auto roundUp = [](std::size_t v, std::size_t m) { return m ? (v + m - 1) / m * m : v; };
    total += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
             roundUp(comp.height_in_blocks, comp.v_samp_factor) * sizeof(JBLOCK);
  }
  return total;
}

bool DecodeJpeg(const std::string& bytes, DecodedImage& out, Check& check) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegWarn;
  // Kept outside the jump so that its memory is freed on every path.
  std::vector<unsigned char> pixels;
  if (setjmp(err.jump)) {
    char message[JMSG_LENGTH_MAX] = "";
    if (err.mgr.msg_code != 0) err.mgr.format_message(reinterpret_cast<j_common_ptr>(&cinfo), message);
    jpeg_destroy_decompress(&cinfo);
    return check.Refuse(std::string("its JPEG data is damaged") +
                        (message[0] ? std::string(" (") + message + ")" : std::string()));
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  if (!check.Fits(cinfo.image_width, cinfo.image_height))
    JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  // A progressive picture keeps every coefficient of the whole picture (two
  // bytes a sample); libjpeg sizes that by the header, so it is bounded here,
  // and its memory manager may hold nothing beyond it.
  const std::size_t coefficients = JpegCoefficientBytes(cinfo);
  const std::size_t maxCoefficients = std::size_t{cinfo.image_width} * cinfo.image_height * 4 * 2 + (1u << 20);
  if (coefficients > maxCoefficients) {
    check.Refuse("its " + std::to_string(cinfo.num_components) + " colour components would take " +
                 std::to_string(coefficients >> 20) + " MB to decode, more than twice its texels");
    JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  cinfo.mem->max_memory_to_use = static_cast<long>(coefficients + (std::size_t{16} << 20));
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const std::size_t w = cinfo.output_width, h = cinfo.output_height;
  pixels.resize(w * h * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * w * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  PackRgba(pixels.data(), w * h, out.argb);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  return true;
}

// The BMP variants stb_image refuses (RLE4/RLE8, unusual header sizes).
bool DecodeWithSdlBmp(const std::string& bytes, DecodedImage& out, Check& check) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return check.Refuse("it is no BMP");
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return check.Refuse("the file is too large");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return check.Refuse(SDL_GetError());
  // The 1 makes SDL close `rw` whether or not the load succeeds, so it must not be closed again
  // here.
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) return check.Refuse(std::string("its BMP data is damaged (") + SDL_GetError() + ")");
  // ARGB8888 is a packed 32-bit format with the same layout as out.argb, so the rows can be copied
  // without conversion.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return check.Refuse(SDL_GetError());
  bool ok = check.Fits(s->w, s->h);
  if (ok) {
    out.width = s->w;
    out.height = s->h;
    out.argb.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    SDL_LockSurface(s);
    // Copies row by row because a surface's pitch may be larger than its width times four.
    for (int y = 0; y < s->h; ++y) {
      std::memcpy(out.argb.data() + static_cast<std::size_t>(y) * s->w,
                  static_cast<const unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                  static_cast<std::size_t>(s->w) * 4);
    }
    SDL_UnlockSurface(s);
  }
  SDL_FreeSurface(s);
  return ok;
}

// --- DDS

constexpr std::size_t kDdsHeaderEnd = 128;  // magic + 124-byte header
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfFourCc = 0x4, kPfRgb = 0x40;
constexpr std::uint32_t kCaps2Cubemap = 0x200, kCaps2Volume = 0x200000;

// The first character goes into the lowest byte, as Le32 reads it from a file: 'D', 'X', 'T', '1'
// gives 0x31545844.
constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The bit position of a whole-byte channel mask, or -1.
int ByteShift(std::uint32_t mask) {
  // 0x00FF0000 gives 16, while 0x0000F800 and an empty mask give -1.
  for (int s = 0; s < 32; s += 8)
    if (mask == 0xFFu << s) return s;
  return -1;
}

// --- DXT decoding

struct Rgb {
  int r, g, b;
};

Rgb Expand565(std::uint32_t c) {
  const int r = static_cast<int>(c >> 11 & 0x1F), g = static_cast<int>(c >> 5 & 0x3F),
            b = static_cast<int>(c & 0x1F);
  // Repeats the top bits in the freed low bits so that full intensity reaches 255. For 0x8410 the
  // fields are 16, 32 and 16, which become 132, 130 and 132.
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

std::uint32_t Pack(int a, const Rgb& c) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}

// One 8-byte colour block into 16 texels. Only DXT1 has the three-colour
// mode with transparent black.
void DecodeColourBlock(const unsigned char* p, bool dxt1, std::uint32_t out[16]) {
  const std::uint32_t c0 = p[0] | p[1] << 8, c1 = p[2] | p[3] << 8;
  Rgb pal[4] = {Expand565(c0), Expand565(c1), {}, {}};
  int alpha[4] = {255, 255, 255, 255};
  // The order of the two raw 565 values selects the mode, and equal values count as three-colour.
  // With red ends of 255 and 0, the four-colour mode adds 170 and 85, while the other adds the
  // midpoint 127 and transparent black.
  if (!dxt1 || c0 > c1) {
    pal[2] = {(2 * pal[0].r + pal[1].r) / 3, (2 * pal[0].g + pal[1].g) / 3,
              (2 * pal[0].b + pal[1].b) / 3};
    pal[3] = {(pal[0].r + 2 * pal[1].r) / 3, (pal[0].g + 2 * pal[1].g) / 3,
              (pal[0].b + 2 * pal[1].b) / 3};
  } else {
    pal[2] = {(pal[0].r + pal[1].r) / 2, (pal[0].g + pal[1].g) / 2, (pal[0].b + pal[1].b) / 2};
    pal[3] = {0, 0, 0};
    alpha[3] = 0;
  }
  const std::uint32_t bits = p[4] | p[5] << 8 | p[6] << 16 | static_cast<std::uint32_t>(p[7]) << 24;
  for (int i = 0; i < 16; ++i) {
    // Two bits per texel, lowest first, row by row: a first index byte of 0xE4 selects palette
    // entries 0, 1, 2, 3 for the top row.
    const int idx = static_cast<int>(bits >> (2 * i) & 3);
    out[i] = Pack(alpha[idx], pal[idx]);
  }
}

void SetAlpha(std::uint32_t& texel, int a) {
  texel = (texel & 0x00FFFFFFu) | static_cast<std::uint32_t>(a) << 24;
}

}  // namespace

// Blocks cover 4 x 4 texels and partial ones count in full: 5 x 5 takes 2 x 2 blocks, 32 bytes for
// DXT1 and 64 for the others. Returns 0 for a side outside the allowed range, which both callers
// treat as failure.
std::size_t CompressedSize(gfx::CompressedFormat format, int width, int height) {
  if (!SideOk(width) || !SideOk(height)) return 0;
  const std::size_t block = format == gfx::CompressedFormat::Dxt1 ? 8 : 16;
  return static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) *
         block;
}

bool DecodeCompressed(gfx::CompressedFormat format, int width, int height, const void* data,
                      std::size_t size, std::vector<std::uint32_t>& argb) {
  const std::size_t need = CompressedSize(format, width, height);
  // This single check covers the whole loop: `p` moves by exactly one block per step, so it never
  // reads beyond `need` bytes.
  if (need == 0 || !data || size < need) return false;
  argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const auto* p = static_cast<const unsigned char*>(data);
  const int bw = (width + 3) / 4, bh = (height + 3) / 4;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      std::uint32_t texels[16];
      if (format == gfx::CompressedFormat::Dxt1) {
        DecodeColourBlock(p, true, texels);
        p += 8;
      } else if (format == gfx::CompressedFormat::Dxt3) {
        DecodeColourBlock(p + 8, false, texels);
        // Eight bytes hold a 4-bit alpha per texel, low half first. Multiplying by 17 spreads
        // 0..15 over 0..255, so 8 becomes 136 and 15 becomes 255.
        for (int i = 0; i < 16; ++i) SetAlpha(texels[i], (p[i / 2] >> (4 * (i % 2)) & 0xF) * 17);
        p += 16;
      } else {
        DecodeColourBlock(p + 8, false, texels);
        const int a0 = p[0], a1 = p[1];
        int pal[8] = {a0, a1};
        // The order of the two end values selects the table. 255 and 0 give six steps between
        // them, from 218 down to 36; 0 and 255 give four, 51 to 204, plus fixed entries for 0 and
        // 255.
        if (a0 > a1) {
          for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        } else {
          for (int i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
          pal[6] = 0;
          pal[7] = 255;
        }
        std::uint64_t bits = 0;
        // Sixteen 3-bit indexes fill 48 bits, more than a 32-bit value holds, so they are gathered
        // in 64 bits.
        for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(p[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) SetAlpha(texels[i], pal[bits >> (3 * i) & 7]);
        p += 16;
      }
      for (int i = 0; i < 16; ++i) {
        const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Drops the texels of edge blocks that lie outside the picture: at width 5 the second
        // block covers x 4 to 7, and only x = 4 is kept.
        if (x < width && y < height)
          argb[static_cast<std::size_t>(y) * width + x] = texels[i];
      }
    }
  }
  return true;
}

bool ReadDds(const std::string& bytes, DecodedImage& out, const ImageLimits& limits,
             std::string* why) {
  // `out` is emptied here but `why` is not cleared, so a reason already in it stays. Every refusal
  // below comes before the first write to `out`, which keeps it empty on failure.
  out = DecodedImage{};
  Check check{limits, why};
  if (bytes.size() < kDdsHeaderEnd || bytes.compare(0, 4, "DDS ") != 0)
    return check.Refuse("its DDS header is cut short");
  // Header fields by their offsets in the file.
  const std::uint32_t headerSize = Le32(bytes, 4);
  const std::uint32_t height = Le32(bytes, 12), width = Le32(bytes, 16);
  const std::uint32_t depth = Le32(bytes, 24);
  const std::uint32_t pfSize = Le32(bytes, 76), pfFlags = Le32(bytes, 80);
  const std::uint32_t fourCc = Le32(bytes, 84), bitCount = Le32(bytes, 88);
  const std::uint32_t rMask = Le32(bytes, 92), gMask = Le32(bytes, 96), bMask = Le32(bytes, 100),
                      aMask = Le32(bytes, 104);
  const std::uint32_t caps2 = Le32(bytes, 112);
  if (headerSize != 124 || pfSize != 32) return check.Refuse("its DDS header is damaged");
  // DXT pictures are also charged four bytes per texel, though their blocks stay compressed.
  if (!check.Fits(width, height)) return false;
  if (caps2 & (kCaps2Cubemap | kCaps2Volume) || depth > 1)
    return check.Refuse("it is a cube or volume texture, not a picture");
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const std::size_t available = bytes.size() - kDdsHeaderEnd;

  if (pfFlags & kPfFourCc) {
    gfx::CompressedFormat format;
    if (fourCc == FourCc('D', 'X', 'T', '1')) format = gfx::CompressedFormat::Dxt1;
    else if (fourCc == FourCc('D', 'X', 'T', '3')) format = gfx::CompressedFormat::Dxt3;
    else if (fourCc == FourCc('D', 'X', 'T', '5')) format = gfx::CompressedFormat::Dxt5;
    else return check.Refuse("its compression is none the game reads (DXT1, DXT3, DXT5)");  // DXT2/4, DX10, ...
    const std::size_t need = CompressedSize(format, w, h);
    if (need == 0 || available < need) return check.Refuse("the file is cut short");
    out.width = w;
    out.height = h;
    out.compressed = true;
    out.format = format;
    // Copies just the top level; smaller mip levels or other bytes after it are ignored.
    out.blocks.assign(bytes, kDdsHeaderEnd, need);
    return true;
  }
  if (!(pfFlags & kPfRgb) || bitCount != 32)
    return check.Refuse("its pixel format is none the game reads (DXT or 32-bit RGB)");
  const int rs = ByteShift(rMask), gs = ByteShift(gMask), bs = ByteShift(bMask);
  const bool hasAlpha = (pfFlags & kPfAlphaPixels) != 0;
  const int as = hasAlpha ? ByteShift(aMask) : -1;
  // Each channel needs a whole byte of its own. Without the alpha flag, `as` stays -1 and is never
  // used as a shift, because the loop below then writes 0xFF.
  if (rs < 0 || gs < 0 || bs < 0 || (hasAlpha && as < 0) || rs == gs || rs == bs || gs == bs ||
      (hasAlpha && (as == rs || as == gs || as == bs)))
    return check.Refuse("its channel masks are none the game reads");
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (available / 4 < count) return check.Refuse("the file is cut short");
  out.width = w;
  out.height = h;
  out.argb.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Rows are taken as tightly packed. With red in the lowest byte and alpha in the highest,
    // 0x44332211 is rearranged to 0x44112233.
    const std::uint32_t v = Le32(bytes, kDdsHeaderEnd + i * 4);
    const std::uint32_t a = hasAlpha ? (v >> as & 0xFF) : 0xFF;
    out.argb[i] = a << 24 | (v >> rs & 0xFF) << 16 | (v >> gs & 0xFF) << 8 | (v >> bs & 0xFF);
  }
  return true;
}

bool DecodeImage(const std::string& bytes, DecodedImage& out, const ImageLimits& limits,
                 std::string* why) {
  // Both results are reset first, since Refuse would otherwise keep a reason left from an earlier
  // call.
  out = DecodedImage{};
  if (why) why->clear();
  Check check{limits, why};
  bool ok = false;
  if (StartsWith(bytes, "DDS ", 4)) return ReadDds(bytes, out, limits, why);
  if (bytes.empty()) {
    check.Refuse("the file is empty");
  } else if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
    ok = DecodePng(bytes, out, check);
  } else if (StartsWith(bytes, "\xFF\xD8", 2)) {
    ok = DecodeJpeg(bytes, out, check);
  } else if (StartsWith(bytes, "BM", 2)) {
    const BmpKind kind = CheckBmp(bytes, check);
    // The && keeps run-length files away from stb_image; they go directly to the SDL attempt
    // below.
    ok = kind == BmpKind::Plain && DecodeWithStb(bytes, out, check);
    if (!ok && kind != BmpKind::Refused) {
      // What stb refuses SDL may read (run-length BMP); then SDL's reason counts.
      out = DecodedImage{};
      if (why) why->clear();
      ok = DecodeWithSdlBmp(bytes, out, check);
    }
  } else if (IsForeignFormat(bytes)) {
    check.Refuse("it is in a picture format the game does not read (PNG, JPEG, BMP, TGA, DDS)");
  } else if (CheckTga(bytes, check)) {
    // Reached only when no signature matched and the TGA header passed its checks; otherwise
    // CheckTga has already given the reason.
    ok = DecodeWithStb(bytes, out, check);
  }
  // Clears anything a decoder may have left behind, so callers never see a partial picture.
  if (!ok) out = DecodedImage{};
  return ok;
}

}  // namespace platform
