/*
 * Turns the body of an uncompressed `.x` file into a tree of XObject. The Lexer reads text or
 * binary bytes into one common token stream, and the Parser consumes it with one token of
 * lookahead, skipping templates and building each object recursively. Both keep only their first
 * error. A Lexer failure empties the rest of the input, so the Parser sees End and then reports
 * that error. With a byte budget, the vertex, normal and face counts of Mesh and MeshNormals
 * bodies are checked the moment each count is pushed, before the rest of the body is stored.
 */
#include "models/x/x_objects.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

#include "core/little_endian.h"
#include "models/model_budget.h"
#include "models/x/x_file.h"

namespace zen::models {
namespace {

// Deeper nesting than any exporter writes; it bounds the reader's recursion.
constexpr int kMaxDepth = 64;

// End is also what the Lexer returns after a failure, so callers stop on it and check error() to
// tell a clean end from a broken file.
struct Token {
  enum Kind { End, Name, String, Number, Open, Close } kind = End;
  std::string text;  // Name, String
  double number = 0;
};

// Turns either form into the same tokens; punctuation, GUIDs and the type
// keywords of templates are dropped.
class Lexer {
 public:
  Lexer(std::span<const std::uint8_t> body, bool binary, bool doubles)
      : m_p(body.data()), m_end(body.data() + body.size()), m_binary(binary), m_doubles(doubles) {}

  // At most one token is read ahead; a peek() followed by take() hands out that same token once.
  const Token& peek() {
    if (!m_peeked) {
      m_next = m_binary ? binaryToken() : textToken();
      m_peeked = true;
    }
    return m_next;
  }
  Token take() {
    peek();
    m_peeked = false;
    return std::move(m_next);
  }
  const std::string& error() const { return m_error; }

 private:
  // Keeps only the first reason and jumps to the end with no list numbers pending, so every later
  // token is End.
  Token fail(std::string why) {
    if (m_error.empty()) m_error = std::move(why);
    m_p = m_end;
    m_listLeft = 0;
    return {};
  }
  std::size_t left() const { return static_cast<std::size_t>(m_end - m_p); }

  Token textToken() {
    while (m_p < m_end) {
      const char c = static_cast<char>(*m_p);
      // Separators are dropped here, so a body's values come out as a plain sequence of numbers
      // and strings.
      if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
        ++m_p;
      } else if (c == '#' || (c == '/' && left() > 1 && m_p[1] == '/')) {
        while (m_p < m_end && *m_p != '\n') ++m_p;
      } else if (c == '{' || c == '}') {
        ++m_p;
        return {c == '{' ? Token::Open : Token::Close, {}, 0};
      } else if (c == '<') {
        while (m_p < m_end && *m_p != '>') ++m_p;
        // The GUID is skipped up to its '>', which must exist before the end of the input.
        if (m_p == m_end) return fail("a GUID is not closed");
        ++m_p;
      } else if (c == '"') {
        const std::uint8_t* start = ++m_p;
        while (m_p < m_end && *m_p != '"') ++m_p;
        if (m_p == m_end) return fail("a string is not closed");
        // The string is kept without its quotes; no escapes are read, so it ends at the next '"'.
        Token t{Token::String, std::string(start, m_p), 0};
        ++m_p;
        return t;
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
                 (c == '.' && left() > 1 && std::isdigit(m_p[1]))) {
        // A leading '+' is stepped over because std::from_chars does not accept one. A lone '-' or
        // '+' with no digits after it, or an out-of-range value such as 1e999, fails and ends the
        // read with an error.
        Token t{Token::Number, {}, 0};
        const char* from = reinterpret_cast<const char*>(m_p) + (c == '+');
        const auto r = std::from_chars(from, reinterpret_cast<const char*>(m_end), t.number);
        if (r.ec != std::errc() || !std::isfinite(t.number)) return fail("a number cannot be read");
        m_p = reinterpret_cast<const std::uint8_t*>(r.ptr);
        return t;
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        // Names may hold '-' and '.', so a word like a-b.c stays one Name token.
        const std::uint8_t* start = m_p;
        while (m_p < m_end && (std::isalnum(*m_p) || *m_p == '_' || *m_p == '-' || *m_p == '.')) ++m_p;
        return {Token::Name, std::string(start, m_p), 0};
      } else {
        ++m_p;  // the brackets and dots of template bodies
      }
    }
    return {};
  }

  // True when n more bytes remain; otherwise it fails, which also ends the stream.
  bool need(std::size_t n) { return left() >= n || (fail("the file is cut short"), false); }

  // Loops until it has a token the Parser sees: GUIDs, punctuation and template type keywords are
  // consumed and the loop goes on. A pending INTEGER, INTEGER_LIST or FLOAT_LIST hands out its
  // numbers one per call before the next id is read.
  Token binaryToken() {
    while (true) {
      // The list's length was checked against the remaining bytes when it began, so each element
      // read here lies inside the input.
      if (m_listLeft > 0) {
        --m_listLeft;
        double v;
        if (!m_listFloats) {
          v = core::readU32le(m_p);
          m_p += 4;
        } else if (m_doubles) {
          // An 8-byte double is assembled from two little-endian halves, low word first, then
          // reinterpreted bit for bit.
          std::uint64_t bits = core::readU32le(m_p) | std::uint64_t{core::readU32le(m_p + 4)} << 32;
          std::memcpy(&v, &bits, 8);
          m_p += 8;
        } else {
          const std::uint32_t bits = core::readU32le(m_p);
          float f;
          std::memcpy(&f, &bits, 4);
          v = f;
          m_p += 4;
        }
        if (!std::isfinite(v)) return fail("a number is not finite");
        return {Token::Number, {}, v};
      }
      if (m_p == m_end) return {};
      if (!need(2)) return {};
      const std::uint16_t id = core::readU16le(m_p);
      m_p += 2;
      switch (id) {
        case 1:  // NAME
        case 2: {  // STRING, then its terminator token
          if (!need(4)) return {};
          const std::uint32_t n = core::readU32le(m_p);
          m_p += 4;
          if (!need(n)) return {};
          // NAME and STRING both carry a u32 byte count. STRING's two-byte terminator token is
          // skipped without its value being checked.
          Token t{id == 1 ? Token::Name : Token::String, std::string(m_p, m_p + n), 0};
          m_p += n;
          if (id == 2) {
            if (!need(2)) return {};
            m_p += 2;
          }
          return t;
        }
        case 3:  // INTEGER
          if (!need(4)) return {};
          // A single INTEGER is handed out as a one-element integer list on the next pass of the
          // loop.
          m_listLeft = 1, m_listFloats = false;
          break;
        case 5:  // GUID
          if (!need(16)) return {};
          m_p += 16;
          break;
        case 6:  // INTEGER_LIST
        case 7: {  // FLOAT_LIST
          if (!need(4)) return {};
          const std::uint32_t n = core::readU32le(m_p);
          m_p += 4;
          m_listFloats = id == 7;
          const std::size_t size = m_listFloats && m_doubles ? 8 : 4;
          // Dividing instead of multiplying n * size cannot overflow. For example, with 8-byte
          // doubles, 100 bytes left and n = 13, 100 / 8 = 12 < 13, so the list is refused.
          if (left() / size < n) return fail("a list is longer than the file");
          m_listLeft = n;
          break;
        }
        case 10: return {Token::Open, {}, 0};
        case 11: return {Token::Close, {}, 0};
        // The binary TEMPLATE token becomes the same Name the text form gives, so Parser::file
        // treats both forms alike.
        case 31: return {Token::Name, "template", 0};
        default:
          // Punctuation (12 to 20) and the type keywords of templates (40 to 53).
          if ((id >= 12 && id <= 20) || (id >= 40 && id <= 53)) break;
          return fail("unknown binary token " + std::to_string(id));
      }
    }
  }

  const std::uint8_t* m_p;
  const std::uint8_t* m_end;
  bool m_binary, m_doubles;
  bool m_peeked = false;
  Token m_next;
  // How many numbers of the current list are still to hand out, and whether they are floats rather
  // than u32 integers.
  std::uint32_t m_listLeft = 0;
  bool m_listFloats = false;
  std::string m_error;
};

class Parser {
 public:
  Parser(Lexer& lexer, std::optional<std::uint64_t> budgetBytes) : m_lex(lexer), m_budgetBytes(budgetBytes) {}

  // Reads top-level items until End. Each must be a Name: either "template", which is skipped, or
  // an object type. The message chosen prefers a budget refusal, then a Lexer error, then the
  // generic reason of the step that failed.
  bool file(std::vector<XObject>& top, std::string& error) {
    while (m_lex.peek().kind != Token::End) {
      Token t = m_lex.take();
      bool ok = t.kind == Token::Name;
      const char* why = "a value stands outside any object";
      if (ok && equalNoCase(t.text, "template")) {
        ok = skipTemplate();
        why = "a template is not closed";
      } else if (ok) {
        top.emplace_back();
        ok = object(std::move(t.text), top.back(), 0);
        why = "an object is not closed, or nests too deep";
      }
      if (!ok) return fail(error, !m_refusal.empty() ? m_refusal.c_str() : m_lex.error().empty() ? why : m_lex.error().c_str());
    }
    // End can also come from a Lexer failure between objects, so the Lexer's error is checked once
    // more.
    return m_lex.error().empty() || fail(error, m_lex.error().c_str());
  }

  static bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  }

 private:
  static bool fail(std::string& error, const char* why) {
    if (error.empty()) error = why;
    return false;
  }

  // After the word "template": its name, then a body skipped to its brace.
  bool skipTemplate() {
    // The two take() calls run left to right, and the template's name must be followed by '{'.
    // Inside, every token is dropped and only braces are counted.
    if (m_lex.take().kind != Token::Name || m_lex.take().kind != Token::Open) return false;
    for (int depth = 1; depth > 0;) {
      const Token t = m_lex.take();
      if (t.kind == Token::End) return false;
      depth += t.kind == Token::Open ? 1 : t.kind == Token::Close ? -1 : 0;
    }
    return true;
  }

  // After the template name: an optional object name, "{", the body, "}".
  bool object(std::string type, XObject& out, int depth) {
    // Refusing beyond kMaxDepth bounds the recursion of object() through nested children.
    if (depth > kMaxDepth) return false;
    out.type = std::move(type);
    if (m_lex.peek().kind == Token::Name) out.name = m_lex.take().text;
    if (m_lex.take().kind != Token::Open) return false;
    // Only Mesh and MeshNormals bodies are checked, and only when a budget was given.
    const bool counted = m_budgetBytes && (out.is("Mesh") || out.is("MeshNormals"));
    while (true) {
      Token t = m_lex.take();
      switch (t.kind) {
        case Token::End: return false;
        case Token::Close: return true;
        case Token::Number:
          out.numbers.push_back(t.number);
          if (counted && !countsFit(out)) return false;
          break;
        case Token::String: out.strings.push_back(std::move(t.text)); break;
        // Inside a body, a '{' that does not follow a type name can only open a reference holding
        // one name.
        case Token::Open: {  // a reference: "{ name }"
          Token name = m_lex.take();
          if (name.kind != Token::Name || m_lex.take().kind != Token::Close) return false;
          out.references.push_back(std::move(name.text));
          break;
        }
        case Token::Name: {
          const Token::Kind next = m_lex.peek().kind;
          // A Name starts a child object only when '{' or the child's own name follows it; any
          // other word is dropped.
          if (next != Token::Open && next != Token::Name) break;  // a word as a value: not kept
          out.children.emplace_back();
          if (!object(std::move(t.text), out.children.back(), depth + 1)) return false;
          break;
        }
      }
    }
  }

  // A mesh body (or its normals') starts with a count of items of three
  // numbers, then a count of faces: each is held to the budget when read.
  bool countsFit(const XObject& o) {
    const std::vector<double>& n = o.numbers;
    const char* what = nullptr;
    // With one number read, that number is the vertex (or normal) count. Once 2 + 3 * count
    // numbers are read, the last one is the face count: for 4 vertices it is the 14th number,
    // after the count and 12 coordinates.
    if (n.size() == 1)
      what = o.is("Mesh") ? "vertices" : "normals";
    else if (static_cast<double>(n.size()) == 2 + 3 * n[0])
      what = "faces";
    if (!what || !(n.back() >= 0)) return true;  // a count that cannot be is the template reader's to refuse
    // The count is clamped to 1e18 so its conversion to an integer stays in range. An empty result
    // means the count fits the budget.
    m_refusal = overItemBudget(static_cast<std::uint64_t>(std::min(n.back(), 1e18)), what, *m_budgetBytes);
    return m_refusal.empty();
  }

  Lexer& m_lex;
  std::optional<std::uint64_t> m_budgetBytes;
  std::string m_refusal;  // why a count was refused
};

}  // namespace

bool XObject::is(std::string_view t) const { return Parser::equalNoCase(type, t); }

XObjects readXObjects(std::span<const std::uint8_t> file, std::optional<std::uint64_t> budgetBytes) {
  XObjects result;
  XForm form;
  if (!readXForm(file, &form)) {
    result.error = "not a .x file";
    return result;
  }
  if (form == XForm::TextCompressed || form == XForm::BinaryCompressed) {
    result.error = "a compressed .x file must be unpacked first";
    return result;
  }
  // Header bytes 12 to 15 hold the float size; only "0064" selects 8-byte floats in binary lists.
  const bool doubles = std::memcmp(file.data() + 12, "0064", 4) == 0;
  // The Lexer sees only the body; readXForm has already accepted the header in front of it.
  Lexer lexer(file.subspan(kXHeaderSize), form == XForm::Binary, doubles);
  Parser(lexer, budgetBytes).file(result.top, result.error);
  return result;
}

}  // namespace zen::models
