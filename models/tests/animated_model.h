#pragma once
// A small animated `.x` model written in code, in each of the file's forms
// from one list of tokens: a quad of four vertices skinned to two frames.
// Frame "Root" stands still; frame "Bone", at x = 1 inside it, turns about
// z by a quarter at tick 10 and back at tick 20 (10 ticks a second).
// Vertex 1 follows Bone alone, vertices 0 and 3 follow Root alone, vertex 2
// follows each with weight 0.5.
//
//   bind pose:  0 (0,0,0)  1 (2,0,0)  2 (2,1,0)  3 (0,1,0)
//   tick 10:    Bone turns (1,0,0) in its own coordinates to (0,1,0), so
//               vertex 1 goes to (1,1,0) and vertex 2 to the mean of
//               (0,1,0) and (2,1,0), (1,1,0); 0 and 3 stay.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "core/little_endian.h"
#include "models/x/mszip.h"
#include "models/x/x_file.h"

// GCC 12 takes the vectors inside a moved std::variant for uninitialised
// (a known false alarm of -Wmaybe-uninitialized) when these are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zen::models::xtest {

struct Name { std::string text; };
struct Text { std::string text; };  // a STRING
struct Ints { std::vector<std::uint32_t> values; };
struct Floats { std::vector<float> values; };
struct Open {};
struct Close {};
struct Reference { std::string name; };
using Token = std::variant<Name, Text, Ints, Floats, Open, Close, Reference>;

inline std::string textForm(const std::vector<Token>& tokens) {
  std::string out = "xof 0302txt 0032\n";
  const auto numbers = [&](const auto& values) {
    for (std::size_t i = 0; i < values.size(); ++i) out += std::to_string(values[i]) + (i + 1 < values.size() ? "," : ";\n");
  };
  for (const Token& t : tokens) {
    if (auto* n = std::get_if<Name>(&t)) out += n->text + " ";
    else if (auto* s = std::get_if<Text>(&t)) out += "\"" + s->text + "\";\n";
    else if (auto* i = std::get_if<Ints>(&t)) numbers(i->values);
    else if (auto* f = std::get_if<Floats>(&t)) numbers(f->values);
    else if (std::holds_alternative<Open>(t)) out += "{\n";
    else if (std::holds_alternative<Close>(t)) out += "}\n";
    else out += "{ " + std::get<Reference>(t).name + " }\n";
  }
  return out;
}

// The tokens after the header, in the binary form.
inline std::vector<std::uint8_t> binaryBody(const std::vector<Token>& tokens) {
  std::vector<std::uint8_t> out;
  const auto name = [&](const std::string& s, std::uint16_t id) {
    core::putU16le(out, id);
    core::putU32le(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  for (const Token& t : tokens) {
    if (auto* n = std::get_if<Name>(&t)) {
      name(n->text, 1);
    } else if (auto* s = std::get_if<Text>(&t)) {
      name(s->text, 2);
      core::putU16le(out, 20);
    } else if (auto* i = std::get_if<Ints>(&t)) {
      core::putU16le(out, 6);
      core::putU32le(out, static_cast<std::uint32_t>(i->values.size()));
      for (std::uint32_t v : i->values) core::putU32le(out, v);
    } else if (auto* f = std::get_if<Floats>(&t)) {
      core::putU16le(out, 7);
      core::putU32le(out, static_cast<std::uint32_t>(f->values.size()));
      for (float v : f->values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        core::putU32le(out, bits);
      }
    } else if (std::holds_alternative<Open>(t)) {
      core::putU16le(out, 10);
    } else if (std::holds_alternative<Close>(t)) {
      core::putU16le(out, 11);
    } else {
      core::putU16le(out, 10);
      name(std::get<Reference>(t).name, 1);
      core::putU16le(out, 11);
    }
  }
  return out;
}

// The whole file in `form`.
inline std::vector<std::uint8_t> xFile(const std::vector<Token>& tokens, XForm form) {
  if (form == XForm::Text) {
    const std::string text = textForm(tokens);
    return {text.begin(), text.end()};
  }
  const bool compressed = form == XForm::BinaryCompressed || form == XForm::TextCompressed;
  std::vector<std::uint8_t> body = binaryBody(tokens);
  if (form == XForm::TextCompressed) {
    const std::string text = textForm(tokens).substr(kXHeaderSize);
    body.assign(text.begin(), text.end());
  }
  const char* kind = form == XForm::Binary ? "bin " : form == XForm::TextCompressed ? "tzip" : "bzip";
  std::vector<std::uint8_t> out;
  core::putBytes(out, std::string("xof 0302") + kind + "0032");
  if (!compressed) {
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  core::putU32le(out, static_cast<std::uint32_t>(kXHeaderSize + body.size()));
  const std::vector<std::uint8_t> blocks = mszipCompress(body);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

inline std::vector<float> translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// The skinned quad of this header's comment.
inline std::vector<Token> skinnedQuad() {
  const auto object = [](std::vector<Token>& out, const std::string& type, const std::string& name, std::vector<Token> body) {
    out.push_back(Name{type});
    if (!name.empty()) out.push_back(Name{name});
    out.push_back(Open{});
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(Close{});
  };
  const float h = std::sqrt(0.5f);  // cos and sin of an eighth turn
  std::vector<Token> bone, mesh, root, animation, set, file;
  object(bone, "FrameTransformMatrix", "", {Floats{translation(1, 0, 0)}});
  std::vector<Token> boneFrame;
  object(boneFrame, "Frame", "Bone", bone);
  mesh = {Ints{{4}}, Floats{{0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0}}, Ints{{1, 4, 0, 3, 2, 1}}};  // clockwise from the front
  object(mesh, "XSkinMeshHeader", "", {Ints{{2, 2, 2}}});
  std::vector<float> boneWeights{1, 0.5f};
  const auto boneOffset = translation(-1, 0, 0);
  boneWeights.insert(boneWeights.end(), boneOffset.begin(), boneOffset.end());
  object(mesh, "SkinWeights", "", {Text{"Bone"}, Ints{{2, 1, 2}}, Floats{boneWeights}});
  std::vector<float> rootWeights{1, 1, 0.5f};
  const auto identity = translation(0, 0, 0);
  rootWeights.insert(rootWeights.end(), identity.begin(), identity.end());
  object(mesh, "SkinWeights", "", {Text{"Root"}, Ints{{3, 0, 3, 2}}, Floats{rootWeights}});
  object(root, "FrameTransformMatrix", "", {Floats{identity}});
  root.insert(root.end(), boneFrame.begin(), boneFrame.end());
  object(root, "Mesh", "Quad", mesh);
  object(file, "AnimTicksPerSecond", "", {Ints{{10}}});
  object(file, "Frame", "Root", root);
  // Rotation keys at 0, 10 and 20: (w, x, y, z), each the inverse of the
  // turn it poses, as the format keeps them: at 10 a quarter turn (h, 0, 0, h).
  object(animation, "AnimationKey", "",
         {Ints{{0, 3, 0, 4}}, Floats{{1, 0, 0, 0}}, Ints{{10, 4}}, Floats{{h, 0, 0, -h}}, Ints{{20, 4}}, Floats{{1, 0, 0, 0}}});
  animation.insert(animation.begin(), Reference{"Bone"});
  object(set, "Animation", "", animation);
  object(file, "AnimationSet", "Turn", set);
  return file;
}

}  // namespace zen::models::xtest

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
