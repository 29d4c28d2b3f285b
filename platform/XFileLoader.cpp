/*
 * Turns the bytes of a .x model into one vertex list, one index list and a subset per material.
 * ParseXFile checks the 16-byte header, then Reader pulls tokens from Lexer, which hides whether
 * the file is text or binary, and collects the meshes as RawMesh. Reading only moves forward, with
 * one token of look-ahead, while Reader remembers the frames and named materials met so far. Once
 * the frame matrices are multiplied into the meshes, Check validates the indices, and only then
 * does Corner build transformed vertices from them. The first failure ends the load with a message
 * and an empty result.
 */
#include "platform/XFileLoader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/GamePath.h"

// Our own reader of the .x subset the game's models use: frames with their
// transform matrices, meshes, normals, texture coordinates, vertex colours,
// material lists, materials and texture file names, in text or binary form.
// Every other object is skipped whole. Every count is checked against the
// bytes left before anything is reserved, and nesting is bounded, so a
// damaged file gives a failed load, never a crash or a huge allocation.

namespace platform {
namespace {

// Limits nested frames in Object and open braces in SkipBody alike. Frames recurse on the C++
// stack, so this bounds the stack too: a top-level object has depth 0, and one at depth 65 is
// refused.
constexpr int kMaxDepth = 64;

// End and Error are kinds of their own because the end of the file is valid at file level, while a
// malformed token is valid nowhere.
enum class Tok { End, Name, String, Number, Open, Close, Guid, Error };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // name or string
  // A double holds every 32-bit integer exactly, so counts and indices lose nothing here.
  double number = 0;
};

// One token stream over either form. Punctuation (",", ";") carries nothing
// the reader needs: every object's layout is known, so numbers are read in
// order and separators are dropped.
class Lexer {
 public:
  // Keeps a reference to the bytes, so they must outlive the lexer. There must be at least 16 of
  // them, which ParseXFile checks first, or the subtraction in Left would wrap around.
  Lexer(const std::string& bytes, bool binary, bool doubles)
      : b_(bytes), binary_(binary), doubles_(doubles) {}

  // Bytes not read yet: the bound of every count.
  std::size_t Left() const { return b_.size() - at_ + pendingNumbers_; }

  // Hands out a waiting look-ahead token first. The result is a copy, so a caller may keep it
  // across later reads.
  Token Next() {
    if (has_peek_) {
      has_peek_ = false;
      return peek_;
    }
    return binary_ ? NextBinary() : NextText();
  }
  // The reference is to the single look-ahead slot, which a later Peek overwrites, so use it
  // before reading on. Repeated calls without Next give the same token.
  const Token& Peek() {
    if (!has_peek_) {
      peek_ = binary_ ? NextBinary() : NextText();
      has_peek_ = true;
    }
    return peek_;
  }

 private:
  static Token Make(Tok k) {
    Token t;
    t.kind = k;
    return t;
  }

  // Skips separators, blanks and comments, then chooses the token's kind by its first byte. An
  // Error leaves at_ on the offending byte.
  Token NextText() {
    for (;;) {
      while (at_ < b_.size()) {
        const unsigned char c = static_cast<unsigned char>(b_[at_]);
        // The byte is unsigned here; as a signed char, values from 0x80 up would be negative and
        // pass for blanks.
        if (c == ',' || c == ';' || c <= ' ') {
          ++at_;
        } else if (c == '#' || (c == '/' && at_ + 1 < b_.size() && b_[at_ + 1] == '/')) {
          while (at_ < b_.size() && b_[at_] != '\n') ++at_;
        } else {
          break;
        }
      }
      if (at_ >= b_.size()) return Make(Tok::End);
      const char c = b_[at_];
      if (c == '{') return ++at_, Make(Tok::Open);
      if (c == '}') return ++at_, Make(Tok::Close);
      if (c == '<') {
        const std::size_t end = b_.find('>', at_);
        if (end == std::string::npos) return Make(Tok::Error);
        at_ = end + 1;
        return Make(Tok::Guid);
      }
      if (c == '"') {
        // No escapes in .x strings, so a CP932 trail byte 0x5C stays as it is.
        const std::size_t end = b_.find('"', at_ + 1);
        if (end == std::string::npos) return Make(Tok::Error);
        Token t = Make(Tok::String);
        t.text = b_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        return t;
      }
      if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        // Takes the whole run of number characters, then requires from_chars to use all of it, so
        // "1.2.3" is an error and not 1.2 followed by .3. The test for '\0' is needed because
        // strchr also finds the terminator of its own list.
        std::size_t end = at_;
        while (end < b_.size() && std::strchr("0123456789+-.eE", b_[end]) && b_[end] != '\0') ++end;
        const char* first = b_.data() + at_;
        // from_chars accepts a leading minus but no plus.
        if (*first == '+') ++first;
        Token t = Make(Tok::Number);
        const auto r = std::from_chars(first, b_.data() + end, t.number);
        if (r.ec != std::errc() || r.ptr != b_.data() + end || !std::isfinite(t.number))
          return Make(Tok::Error);
        at_ = end;
        return t;
      }
      if (IsNameByte(static_cast<unsigned char>(c))) {
        std::size_t end = at_;
        while (end < b_.size() && (IsNameByte(static_cast<unsigned char>(b_[end])) ||
                                   (b_[end] >= '0' && b_[end] <= '9') || b_[end] == '-' ||
                                   b_[end] == '.'))
          ++end;
        Token t = Make(Tok::Name);
        t.text = b_.substr(at_, end - at_);
        at_ = end;
        return t;
      }
      return Make(Tok::Error);
    }
  }

  // These bytes can start a name; NextText also lets digits, '-' and '.' continue one.
  static bool IsNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
  }

  // Relies on at_ never passing the end. Comparing with the remainder avoids the overflow that at_
  // + n could have for a huge n.
  bool Have(std::size_t n) const { return b_.size() - at_ >= n; }
  // Reads four bytes, lowest first, with no bounds check of its own, so call Have before it. 01 02
  // 00 00 gives 513.
  std::uint32_t Dword() {
    const auto* p = reinterpret_cast<const unsigned char*>(b_.data()) + at_;
    at_ += 4;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }

  // Reads 16-bit token codes. A number list has one code for many values, so its header only sets
  // pendingNumbers_, and each later call returns one value. Reader can then take numbers one at a
  // time, just as from text.
  Token NextBinary() {
    for (;;) {
      if (pendingNumbers_ > 0) {
        // Integers take 4 bytes whatever the header says; its float size applies to float lists
        // only.
        const std::size_t size = pendingFloats_ ? (doubles_ ? 8 : 4) : 4;
        if (!Have(size)) return Make(Tok::Error);
        --pendingNumbers_;
        Token t = Make(Tok::Number);
        if (!pendingFloats_) {
          t.number = Dword();
        } else if (doubles_) {
          double d;
          // Copied bytewise, since at_ may fall on an address not aligned for a double.
          std::memcpy(&d, b_.data() + at_, 8);
          at_ += 8;
          t.number = d;
        } else {
          const std::uint32_t bits = Dword();
          float f;
          std::memcpy(&f, &bits, 4);
          t.number = f;
        }
        if (!std::isfinite(t.number)) return Make(Tok::Error);
        return t;
      }
      if (at_ == b_.size()) return Make(Tok::End);
      if (!Have(2)) return Make(Tok::Error);
      // Low byte first: 0A 00 is 10, an opening brace.
      const unsigned tok = static_cast<unsigned char>(b_[at_]) | static_cast<unsigned char>(b_[at_ + 1]) << 8;
      at_ += 2;
      switch (tok) {
        case 1:    // name: length, bytes
        case 2: {  // string: length, bytes, then a separator token
          if (!Have(4)) return Make(Tok::Error);
          const std::uint32_t n = Dword();
          if (!Have(n)) return Make(Tok::Error);
          Token t = Make(tok == 1 ? Tok::Name : Tok::String);
          t.text = b_.substr(at_, n);
          at_ += n;
          if (tok == 2) {
            if (!Have(2)) return Make(Tok::Error);
            at_ += 2;
          }
          return t;
        }
        case 3: {  // one integer
          if (!Have(4)) return Make(Tok::Error);
          Token t = Make(Tok::Number);
          t.number = Dword();
          return t;
        }
        case 5:  // GUID
          if (!Have(16)) return Make(Tok::Error);
          at_ += 16;
          return Make(Tok::Guid);
        case 6:    // integer list
        case 7: {  // float list
          if (!Have(4)) return Make(Tok::Error);
          const std::uint32_t n = Dword();
          const std::size_t size = tok == 7 && doubles_ ? 8 : 4;
          // Dividing the bytes left avoids an overflow in n * size. With 40 bytes left and 4-byte
          // values, 10 passes and 11 fails. A list of 0 passes too, and the loop goes on to the
          // next token.
          if (n > (b_.size() - at_) / size) return Make(Tok::Error);
          pendingNumbers_ = n;
          pendingFloats_ = tok == 7;
          continue;
        }
        case 10:
          return Make(Tok::Open);
        case 11:
          return Make(Tok::Close);
        default:
          // Punctuation and the words of template definitions carry nothing
          // for a reader that knows its layouts.
          if (tok >= 12 && tok <= 20) continue;
          if (tok >= 40 && tok <= 53) continue;
          if (tok == 31) {
            // Spelled as in the text form, so Reader::Object needs only one test.
            Token t = Make(Tok::Name);
            t.text = "template";
            return t;
          }
          return Make(Tok::Error);
      }
    }
  }

  const std::string& b_;
  std::size_t at_ = 16;  // after the header
  bool binary_, doubles_;
  // While this is above 0, at_ stands inside a number list and no token code may be read.
  std::size_t pendingNumbers_ = 0;
  bool pendingFloats_ = false;
  bool has_peek_ = false;
  Token peek_;
};

// A row-vector 4x4 matrix, as the file stores it.
struct Matrix {
  // The identity by default, so a frame without a matrix, or a mesh outside any frame, changes
  // nothing.
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // With row vectors the left factor applies first: v * (a * b) equals (v * a) * b.
  Matrix operator*(const Matrix& o) const {
    Matrix r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += m[i * 4 + k] * o.m[k * 4 + j];
        r.m[i * 4 + j] = s;
      }
    return r;
  }
};

struct Vec {
  double x = 0, y = 0, z = 0;
};

// One mesh as read, its indices not yet checked against its lists. normalFaces runs parallel to
// faces, corner by corner, and faceMaterials holds indices into materials, one per face.
struct RawMesh {
  int frame = -1;  // the innermost frame holding it
  Matrix world;
  std::vector<Vec> positions;
  std::vector<std::vector<std::uint32_t>> faces;
  std::vector<Vec> normals;
  std::vector<std::vector<std::uint32_t>> normalFaces;
  std::vector<std::pair<double, double>> uvs;
  bool hasColors = false;
  std::vector<XFileMaterial> materials;
  std::vector<std::uint32_t> faceMaterials;
};

// A recursive-descent parser over the lexer's tokens. Its methods return false after recording a
// message through Fail, and callers pass that up at once, so reading stops at the first error.
class Reader {
 public:
  Reader(Lexer& lex, std::string& error) : lex_(lex), error_(error) {}

  // A mesh in frame B inside frame A ends with B.local * A.local. The walk up the parents always
  // ends at -1, because a frame is stored before its children and so has a smaller index than they
  // do.
  bool File(std::vector<RawMesh>& meshes) {
    for (;;) {
      const Token& t = lex_.Peek();
      if (t.kind == Tok::End) break;
      if (!Object(-1, meshes, 0)) return false;
    }
    // A frame's matrix may follow its children, so the chains are multiplied
    // once everything is read: local, then each parent's in turn.
    for (RawMesh& mesh : meshes)
      for (int f = mesh.frame; f >= 0; f = frames_[static_cast<std::size_t>(f)].parent)
        mesh.world = mesh.world * frames_[static_cast<std::size_t>(f)].local;
    return true;
  }

 private:
  // Keeps the first message, the one set nearest the fault, when a caller calls Fail again on the
  // way out.
  bool Fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  bool Expect(Tok kind, const char* what) { return lex_.Next().kind == kind || Fail(what); }

  bool Number(double& v) {
    const Token t = lex_.Next();
    if (t.kind != Tok::Number) return Fail("a number was expected");
    v = t.number;
    return true;
  }

  // A count that the bytes left could hold, `perItem` numbers per item.
  bool Count(std::uint32_t& n, std::size_t perItem) {
    double v;
    if (!Number(v)) return false;
    // An item needs at least perItem bytes in either form, so this is a loose upper bound: when
    // Left() is 300, at most 100 vectors of 3 numbers pass. Negative and fractional values are
    // refused before the cast.
    if (v < 0 || v != std::floor(v) || v > static_cast<double>(lex_.Left()) / perItem)
      return Fail("a count larger than the file");
    n = static_cast<std::uint32_t>(v);
    return true;
  }

  bool Index(std::uint32_t& i) {
    double v;
    if (!Number(v)) return false;
    // Only the range of the type is tested, since casting a larger double would be undefined.
    // Whether the mesh has such an entry is decided later, in Check.
    if (v < 0 || v != std::floor(v) || v > 4294967295.0) return Fail("a bad index");
    i = static_cast<std::uint32_t>(v);
    return true;
  }

  // After the object's word: an optional name, an optional GUID and "{".
  bool OpenBody(std::string* name = nullptr) {
    // An object without a name leaves the caller's string untouched, so one that starts empty
    // stays empty.
    Token t = lex_.Next();
    if (t.kind == Tok::Name) {
      if (name) *name = t.text;
      t = lex_.Next();
    }
    if (t.kind == Tok::Guid) t = lex_.Next();
    return t.kind == Tok::Open || Fail("\"{\" was expected");
  }

  // The rest of an object whose contents we do not read.
  bool SkipBody(int depth) {
    // The caller has already consumed the opening brace, hence 1. Counting braces needs no
    // recursion; adding the caller's depth applies the one nesting limit to skipped objects as
    // well.
    int open = 1;
    while (open > 0) {
      const Token t = lex_.Next();
      if (t.kind == Tok::Open) {
        if (++open + depth > kMaxDepth) return Fail("nested too deep");
      } else if (t.kind == Tok::Close) {
        --open;
      } else if (t.kind == Tok::End || t.kind == Tok::Error) {
        return Fail("the file ends inside an object");
      }
    }
    return true;
  }

  // Any object at file or frame level.
  bool Object(int frame, std::vector<RawMesh>& meshes, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    const Token word = lex_.Next();
    if (word.kind == Tok::Open) return SkipBody(depth);  // a reference
    if (word.kind != Tok::Name) return Fail("an object was expected");
    if (word.text == "template") {
      while (lex_.Peek().kind != Tok::Open) {
        const Tok k = lex_.Next().kind;
        if (k == Tok::End || k == Tok::Error) return Fail("a bad template");
      }
      lex_.Next();
      return SkipBody(depth);
    }
    if (word.text == "Frame") return Frame(frame, meshes, depth);
    if (word.text == "Mesh") {
      meshes.emplace_back();
      // References to this element stay valid during Mesh, which skips objects it does not know
      // and so never adds another mesh.
      meshes.back().frame = frame;
      return Mesh(meshes.back(), depth);
    }
    if (word.text == "Material") {
      std::string name;
      XFileMaterial m;
      if (!OpenBody(&name) || !MaterialBody(m, depth)) return false;
      // A repeated name replaces the earlier entry; material lists already read keep their own
      // copies.
      if (!name.empty()) named_[name] = m;
      return true;
    }
    if (!OpenBody()) return false;
    return SkipBody(depth);
  }

  bool Frame(int parent, std::vector<RawMesh>& meshes, int depth) {
    if (!OpenBody()) return false;
    // An index and not a reference, because nested frames append to frames_ and may move its
    // elements.
    const int self = static_cast<int>(frames_.size());
    frames_.push_back({parent, Matrix{}});
    for (;;) {
      // Only peeked at, so that Object still finds the word it has to choose by.
      const Token& t = lex_.Peek();
      if (t.kind == Tok::Close) {
        lex_.Next();
        return true;
      }
      if (t.kind == Tok::Name && t.text == "FrameTransformMatrix") {
        lex_.Next();
        if (!OpenBody()) return false;
        for (double& v : frames_[self].local.m)
          if (!Number(v)) return false;
        if (!Expect(Tok::Close, "\"}\" was expected after the matrix")) return false;
        continue;
      }
      if (t.kind == Tok::End || t.kind == Tok::Error) return Fail("the file ends inside a frame");
      if (!Object(self, meshes, depth + 1)) return false;
    }
  }

  // The text "2; 3;0,1,2; 3;0,2,3;" gives the faces {0,1,2} and {0,2,3}. The first count assumes
  // two numbers per face, its corner count and one index; each corner count is then checked again
  // against what is left.
  bool FaceList(std::vector<std::vector<std::uint32_t>>& faces) {
    std::uint32_t n;
    if (!Count(n, 2)) return false;
    faces.resize(n);
    for (auto& f : faces) {
      std::uint32_t corners;
      if (!Count(corners, 1)) return false;
      f.resize(corners);
      for (std::uint32_t& i : f)
        if (!Index(i)) return false;
    }
    return true;
  }

  bool Vectors(std::vector<Vec>& out) {
    std::uint32_t n;
    if (!Count(n, 3)) return false;
    out.resize(n);
    for (Vec& v : out)
      if (!Number(v.x) || !Number(v.y) || !Number(v.z)) return false;
    return true;
  }

  // Positions and faces come first, in fixed order and without names of their own. Named objects
  // follow in any order up to the closing brace, and a repeated set of normals or texture
  // coordinates replaces the earlier one.
  bool Mesh(RawMesh& mesh, int depth) {
    if (!OpenBody() || !Vectors(mesh.positions) || !FaceList(mesh.faces)) return false;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::Close) return true;
      if (t.kind != Tok::Name) return Fail("an object was expected inside the mesh");
      if (t.text == "MeshNormals") {
        if (!OpenBody() || !Vectors(mesh.normals) || !FaceList(mesh.normalFaces) ||
            !Expect(Tok::Close, "\"}\" was expected after the normals"))
          return false;
      } else if (t.text == "MeshTextureCoords") {
        std::uint32_t n;
        if (!OpenBody() || !Count(n, 2)) return false;
        mesh.uvs.resize(n);
        for (auto& uv : mesh.uvs)
          if (!Number(uv.first) || !Number(uv.second)) return false;
        if (!Expect(Tok::Close, "\"}\" was expected after the texture coordinates")) return false;
      } else if (t.text == "MeshVertexColors") {
        // Only the presence of colours is recorded; their values are skipped and reach no vertex.
        mesh.hasColors = true;
        if (!OpenBody() || !SkipBody(depth + 1)) return false;
      } else if (t.text == "MeshMaterialList") {
        if (!MaterialList(mesh, depth + 1)) return false;
      } else {
        if (!OpenBody() || !SkipBody(depth + 1)) return false;
      }
    }
  }

  // The per-face indices precede the materials they refer to, so they cannot be checked while
  // being read; Check does it later. A reference copies its material out of named_, which is why
  // the material must be defined earlier in the file.
  bool MaterialList(RawMesh& mesh, int depth) {
    std::uint32_t count, faces;
    if (!OpenBody() || !Count(count, 1) || !Count(faces, 1)) return false;
    mesh.faceMaterials.resize(faces);
    for (std::uint32_t& i : mesh.faceMaterials)
      if (!Index(i)) return false;
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::Close) break;
      if (t.kind == Tok::Open) {  // a reference to a material defined earlier
        const Token name = lex_.Next();
        if (name.kind != Tok::Name || !Expect(Tok::Close, "a bad material reference"))
          return Fail("a bad material reference");
        const auto it = named_.find(name.text);
        if (it == named_.end()) return Fail("a material reference to no material");
        mesh.materials.push_back(it->second);
      } else if (t.kind == Tok::Name && t.text == "Material") {
        std::string name;
        XFileMaterial m;
        if (!OpenBody(&name) || !MaterialBody(m, depth + 1)) return false;
        if (!name.empty()) named_[name] = m;
        mesh.materials.push_back(std::move(m));
      } else if (t.kind == Tok::Name) {
        if (!OpenBody() || !SkipBody(depth + 1)) return false;
      } else {
        return Fail("a material was expected");
      }
    }
    if (mesh.materials.size() != count) return Fail("the material list's count does not match");
    return true;
  }

  bool MaterialBody(XFileMaterial& m, int depth) {
    // Eleven numbers in fixed order: diffuse with alpha (0 to 3), power (4), specular (5 to 7) and
    // emissive (8 to 10). The last two colours come without alpha, so 1 is filled in.
    double v[11];
    for (double& x : v)
      if (!Number(x)) return false;
    const auto f = [](double d) { return static_cast<float>(d); };
    m.diffuse = {f(v[0]), f(v[1]), f(v[2]), f(v[3])};
    m.power = f(v[4]);
    m.specular = {f(v[5]), f(v[6]), f(v[7]), 1.0f};
    m.emissive = {f(v[8]), f(v[9]), f(v[10]), 1.0f};
    for (;;) {
      const Token t = lex_.Next();
      if (t.kind == Tok::Close) return true;
      if (t.kind != Tok::Name) return Fail("an object was expected inside the material");
      if (t.text == "TextureFilename" || t.text == "TextureFileName") {
        if (!OpenBody()) return false;
        const Token s = lex_.Next();
        if (s.kind != Tok::String) return Fail("a texture file name was expected");
        m.textureFile = s.text;
        if (!Expect(Tok::Close, "\"}\" was expected after the texture file name")) return false;
      } else {
        if (!OpenBody() || !SkipBody(depth + 1)) return false;
      }
    }
  }

  Lexer& lex_;
  std::string& error_;
  std::map<std::string, XFileMaterial> named_;
  struct FrameNode {
    // Index into frames_, or -1 for a frame at file level.
    int parent;
    Matrix local;
  };
  std::vector<FrameNode> frames_;
};

// Looks up the mesh's lists without bounds tests, so Check must have passed first. Texture
// coordinates share the position's index, while a normal has its own. What the mesh lacks stays
// zero.
gfx::MeshVertex Corner(const RawMesh& mesh, const Matrix& normalMatrix, std::uint32_t pos,
                       const std::uint32_t* normal) {
  const double* m = mesh.world.m;
  const Vec& p = mesh.positions[pos];
  gfx::MeshVertex v{};
  // Row vector times matrix, with the translation in m[12] to m[14]. The normal below leaves those
  // out, since moving a surface does not turn it.
  v.x = static_cast<float>(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]);
  v.y = static_cast<float>(p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]);
  v.z = static_cast<float>(p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
  if (normal) {
    const Vec& n = mesh.normals[*normal];
    const double* k = normalMatrix.m;
    double x = n.x * k[0] + n.y * k[4] + n.z * k[8];
    double y = n.x * k[1] + n.y * k[5] + n.z * k[9];
    double z = n.x * k[2] + n.y * k[6] + n.z * k[10];
    const double len = std::sqrt(x * x + y * y + z * z);
    // Scaling changes a normal's length, so it is brought back to 1. A zero normal stays zero
    // instead of being divided by zero.
    if (len > 0) x /= len, y /= len, z /= len;
    v.nx = static_cast<float>(x);
    v.ny = static_cast<float>(y);
    v.nz = static_cast<float>(z);
  }
  if (!mesh.uvs.empty()) {
    v.u = static_cast<float>(mesh.uvs[pos].first);
    v.v = static_cast<float>(mesh.uvs[pos].second);
  }
  return v;
}

// The inverse transpose of the upper 3x3, which carries normals.
Matrix NormalMatrix(const Matrix& w) {
  // Scaling x by 2 gives det = 2 and r.m[0] = 0.5: a slope stretched along x has a normal that
  // leans less towards x. The plain world matrix would tilt it the wrong way.
  const double* m = w.m;
  const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9],
               i = m[10];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  Matrix r;
  // A matrix that flattens the mesh has no inverse; the identity then leaves the normals'
  // directions as stored.
  if (det == 0) return r;
  // Transpose of the inverse is the cofactor matrix over the determinant.
  r.m[0] = (e * i - f * h) / det, r.m[1] = -(d * i - f * g) / det, r.m[2] = (d * h - e * g) / det;
  r.m[4] = -(b * i - c * h) / det, r.m[5] = (a * i - c * g) / det, r.m[6] = -(a * h - b * g) / det;
  r.m[8] = (b * f - c * e) / det, r.m[9] = -(a * f - c * d) / det, r.m[10] = (a * e - b * d) / det;
  return r;
}

// Covers the indices that Corner and ParseXFile use later without tests. Normals are optional, but
// once either of their lists has entries, they must fit the faces corner by corner.
bool Check(const RawMesh& mesh, std::string& error) {
  const std::size_t nv = mesh.positions.size();
  for (const auto& f : mesh.faces)
    for (std::uint32_t i : f)
      if (i >= nv) return error = "a face names a vertex the mesh lacks", false;
  if (!mesh.normals.empty() || !mesh.normalFaces.empty()) {
    if (mesh.normalFaces.size() != mesh.faces.size())
      return error = "the normals' face count does not match the mesh", false;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
      if (mesh.normalFaces[f].size() != mesh.faces[f].size())
        return error = "a normal face does not match its face", false;
      for (std::uint32_t i : mesh.normalFaces[f])
        if (i >= mesh.normals.size()) return error = "a face names a normal the mesh lacks", false;
    }
  }
  if (!mesh.uvs.empty() && mesh.uvs.size() != nv)
    return error = "the texture coordinates do not match the vertices", false;
  for (std::uint32_t m : mesh.faceMaterials)
    if (m >= mesh.materials.size()) return error = "a face names a material the mesh lacks", false;
  return true;
}

// A mesh without a material list is drawn in one plain material.
XFileMaterial DefaultMaterial() {
  XFileMaterial m;
  m.diffuse = {0.6f, 0.6f, 0.6f, 1.0f};
  m.specular = {0.6f, 0.6f, 0.6f, 1.0f};
  m.emissive = {0, 0, 0, 1.0f};
  return m;
}

}  // namespace

bool ParseXFile(const std::string& bytes, XFileMesh& out, std::string* error) {
  out = XFileMesh{};
  std::string why;
  // Empties the result again, because materials and vertices may already be in it when a late
  // check fails.
  const auto fail = [&](const std::string& text) {
    out = XFileMesh{};
    if (error) *error = text;
    return false;
  };
  if (bytes.empty()) return fail("empty file");
  if (bytes.size() < 16 || bytes.compare(0, 4, "xof ") != 0) return fail("not an .x file");
  // Bytes 8 to 11 name the form and 12 to 15 the float size; bytes 4 to 7 are not examined. The
  // blank in "txt " belongs to the field.
  const std::string format = bytes.substr(8, 4), floatSize = bytes.substr(12, 4);
  if (format != "txt " && format != "bin ") return fail("an .x form we do not read: " + format);
  if (floatSize != "0032" && floatSize != "0064") return fail("a bad float size");

  Lexer lex(bytes, format == "bin ", floatSize == "0064");
  Reader reader(lex, why);
  std::vector<RawMesh> meshes;
  if (!reader.File(meshes)) return fail(why);

  // Every mesh's materials in file order, one subset each.
  struct Group {
    // Points into `meshes`, which does not grow once File has returned.
    const RawMesh* mesh;
    std::uint32_t material;  // within the mesh
  };
  std::vector<Group> groups;
  // One mesh without normals or texture coordinates clears that flag for the whole model, while a
  // single mesh with colours sets anyColors.
  bool allNormals = !meshes.empty(), allUv = !meshes.empty(), anyColors = false;
  std::vector<XFileMaterial> defaults;
  for (RawMesh& mesh : meshes) {
    if (!Check(mesh, why)) return fail(why);
    if (mesh.materials.empty()) {
      mesh.materials.push_back(DefaultMaterial());
      mesh.faceMaterials.clear();
    }
    // A short list names the rest of the faces with its last entry.
    if (mesh.faceMaterials.empty()) mesh.faceMaterials.push_back(0);
    // For 5 faces, {0, 2} becomes {0, 2, 2, 2, 2}; entries beyond the number of faces are cut off.
    mesh.faceMaterials.resize(mesh.faces.size(), mesh.faceMaterials.back());
    allNormals &= !mesh.normals.empty();
    allUv &= !mesh.uvs.empty();
    anyColors |= mesh.hasColors;
    for (std::uint32_t m = 0; m < mesh.materials.size(); ++m) {
      groups.push_back({&mesh, m});
      // Appended in step with `groups`, so subset i is drawn with material i.
      out.materials.push_back(mesh.materials[m]);
    }
  }

  for (const Group& g : groups) {
    const RawMesh& mesh = *g.mesh;
    const Matrix normalMatrix = NormalMatrix(mesh.world);
    XFileSubset subset;
    // Counts indices, not triangles. The index values themselves refer to the vertex list of the
    // whole model.
    subset.firstIndex = static_cast<std::uint32_t>(out.indices.size());
    // Identical corners share one vertex within a subset.
    std::map<std::tuple<float, float, float, float, float, float, float, float>, std::uint32_t> seen;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
      if (mesh.faceMaterials[f] != g.material) continue;
      const auto& face = mesh.faces[f];
      if (face.size() < 3) continue;  // points and lines draw nothing
      std::vector<std::uint32_t> corners;
      for (std::size_t k = 0; k < face.size(); ++k) {
        // Check has matched the two face lists, so f and k are valid in both.
        const std::uint32_t* n = mesh.normals.empty() ? nullptr : &mesh.normalFaces[f][k];
        const gfx::MeshVertex v = Corner(mesh, normalMatrix, face[k], n);
        // Finite numbers can still multiply past a float; such a corner has
        // no place on screen (and NaN has no order among the shared corners).
        for (float c : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
          if (!std::isfinite(c)) return fail("a vertex beyond the range of a float");
        const auto key = std::make_tuple(v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
        // emplace keeps an entry that already exists and returns it, so a repeated corner reuses
        // the first one's index.
        auto [it, added] = seen.emplace(key, static_cast<std::uint32_t>(out.vertices.size()));
        if (added) out.vertices.push_back(v);
        corners.push_back(it->second);
      }
      // A polygon becomes a fan from its first corner, keeping its winding.
      for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        // Corners 0, 1, 2, 3 give the triangles 0 1 2 and 0 2 3.
        out.indices.push_back(corners[0]);
        out.indices.push_back(corners[k]);
        out.indices.push_back(corners[k + 1]);
      }
    }
    subset.indexCount = static_cast<std::uint32_t>(out.indices.size()) - subset.firstIndex;
    // Added even when it has no indices, or the later subsets would no longer line up with their
    // materials.
    out.subsets.push_back(subset);
  }
  if (out.indices.empty()) return fail(meshes.empty() ? "no mesh in the file" : "no triangles in the file");
  out.hasNormals = allNormals;
  out.hasTextureCoords = allUv;
  out.hasVertexColors = anyColors;
  return true;
}

bool LoadXFile(const std::string& gamePath, XFileMesh& out, std::string* error) {
  out = XFileMesh{};
  // Far beyond any model of the game; the parser's tables grow with the file.
  constexpr std::size_t kMaxXFileBytes = std::size_t{32} << 20;
  std::string bytes, why;
  const ReadResult read = ReadGameFileUpTo(gamePath, kMaxXFileBytes, bytes, why);
  if (read != ReadResult::Ok) {
    // `why` is worded to follow "the file "; a missing file has a text of its own.
    if (error) *error = read == ReadResult::Missing ? "the file is missing" : "the file " + why;
    return false;
  }
  return ParseXFile(bytes, out, error);
}

}  // namespace platform
