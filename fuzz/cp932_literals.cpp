// Copies a C++ source, rewriting every string and character literal that
// holds non-ASCII text as the same literal with its CP932 bytes written as
// octal escapes. g++ gets the same bytes from -fexec-charset=CP932, which
// clang does not have: the fuzz build compiles the game through this copy.
//
//   cp932_literals <source> <copy>
//
// Comments and ASCII-only literals are copied as they are. A raw literal
// holding non-ASCII text becomes an ordinary literal with every byte escaped.
// Text that CP932 cannot hold is an error, as it is for g++.
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool ToCp932(const std::string& utf8, std::string& out) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - outLeft);
  return true;
}

std::string Octal(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\%03o", c);
  return buf;
}

bool HasHighByte(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The body of an ordinary literal (between its quotes): escapes stay as they
// are, runs of non-ASCII bytes become their CP932 bytes in octal.
bool RewriteBody(const std::string& body, std::string& out) {
  size_t i = 0;
  while (i < body.size()) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\\' && i + 1 < body.size()) {
      out += body.substr(i, 2);
      i += 2;
    } else if (c >= 0x80) {
      size_t j = i;
      while (j < body.size() && static_cast<unsigned char>(body[j]) >= 0x80) ++j;
      std::string bytes;
      if (!ToCp932(body.substr(i, j - i), bytes)) return false;
      for (char b : bytes) out += Octal(static_cast<unsigned char>(b));
      i = j;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cp932_literals <source> <copy>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cp932_literals: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  size_t i = 0;
  const auto fail = [&](const char* why) {
    size_t line = 1;
    for (size_t k = 0; k < i && k < s.size(); ++k) line += s[k] == '\n';
    std::fprintf(stderr, "%s:%zu: %s\n", argv[1], line, why);
    return 1;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      const size_t end = s.find('\n', i);
      const size_t stop = end == std::string::npos ? s.size() : end;
      out.append(s, i, stop - i);
      i = stop;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      if (end == std::string::npos) return fail("unclosed comment");
      out.append(s, i, end + 2 - i);
      i = end + 2;
    } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))) {
      const size_t open = s.find('(', i + 2);
      if (open == std::string::npos) return fail("bad raw literal");
      const std::string delim = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const size_t close = s.find(delim, open + 1);
      if (close == std::string::npos) return fail("unclosed raw literal");
      const std::string body = s.substr(open + 1, close - open - 1);
      if (!HasHighByte(body)) {
        out.append(s, i, close + delim.size() - i);
      } else {
        std::string bytes;
        if (!ToCp932(body, bytes)) return fail("text CP932 cannot hold");
        out += '"';
        for (char b : bytes) out += Octal(static_cast<unsigned char>(b));
        out += '"';
      }
      i = close + delim.size();
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
      // A quote after a hex digit is a digit separator (1'000), not a literal.
      size_t j = i + 1;
      while (j < s.size() && s[j] != c) {
        if (s[j] == '\\') ++j;
        if (s[j] == '\n') return fail("unclosed literal");
        ++j;
      }
      if (j >= s.size()) return fail("unclosed literal");
      out += c;
      if (!RewriteBody(s.substr(i + 1, j - i - 1), out)) return fail("text CP932 cannot hold");
      out += c;
      i = j + 1;
    } else {
      out += c;
      ++i;
    }
  }
  std::ofstream o(argv[2], std::ios::binary);
  o << out;
  if (!o.flush()) {
    std::fprintf(stderr, "cp932_literals: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
