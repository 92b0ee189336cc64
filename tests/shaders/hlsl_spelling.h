// Spellings of generated HLSL that only some compilers read: a name that is
// a word of the language (glslang's HLSL front end takes `bool pass`, the
// Direct3D compilers refuse it) and the Microsoft C runtime's printed
// infinity `1.#INF`, which is no literal of the language.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace shaders_test {

// Keywords and reserved words of HLSL, the effect-framework words included
// (the Direct3D compilers reserve them in shaders too).
inline const std::set<std::string>& HlslWords() {
  // The set is built on the first call and shared by later ones, as C++ initialises a
  // function-local static once. Lookups compare the whole name with its case: `sample` is found,
  // while the method name in `tex0.Sample(...)` is not. An added word must therefore have its
  // exact case, and spellings that differ only in case, such as `Texture2D` and `texture2D`, need
  // separate entries.
  static const std::set<std::string> s_words = {"AppendStructuredBuffer",
                                                "asm",
                                                "asm_fragment",
                                                "auto",
                                                "BlendState",
                                                "blendstate",
                                                "bool",
                                                "break",
                                                "Buffer",
                                                "ByteAddressBuffer",
                                                "case",
                                                "catch",
                                                "cbuffer",
                                                "centroid",
                                                "char",
                                                "class",
                                                "column_major",
                                                "compile",
                                                "compile_fragment",
                                                "CompileShader",
                                                "ComputeShader",
                                                "computeshader",
                                                "const",
                                                "const_cast",
                                                "ConsumeStructuredBuffer",
                                                "continue",
                                                "default",
                                                "delete",
                                                "DepthStencilState",
                                                "depthstencilstate",
                                                "DepthStencilView",
                                                "discard",
                                                "do",
                                                "DomainShader",
                                                "domainshader",
                                                "double",
                                                "dword",
                                                "dynamic_cast",
                                                "else",
                                                "enum",
                                                "explicit",
                                                "export",
                                                "extern",
                                                "false",
                                                "float",
                                                "for",
                                                "friend",
                                                "fxgroup",
                                                "GeometryShader",
                                                "geometryshader",
                                                "goto",
                                                "groupshared",
                                                "half",
                                                "HullShader",
                                                "hullshader",
                                                "if",
                                                "in",
                                                "inline",
                                                "inout",
                                                "InputPatch",
                                                "int",
                                                "interface",
                                                "line",
                                                "lineadj",
                                                "linear",
                                                "LineStream",
                                                "long",
                                                "matrix",
                                                "min10float",
                                                "min12int",
                                                "min16float",
                                                "min16int",
                                                "min16uint",
                                                "mutable",
                                                "namespace",
                                                "new",
                                                "nointerpolation",
                                                "noperspective",
                                                "NULL",
                                                "operator",
                                                "out",
                                                "OutputPatch",
                                                "packoffset",
                                                "pass",
                                                "pixelfragment",
                                                "PixelShader",
                                                "pixelshader",
                                                "point",
                                                "PointStream",
                                                "precise",
                                                "private",
                                                "protected",
                                                "public",
                                                "RasterizerState",
                                                "rasterizerstate",
                                                "register",
                                                "reinterpret_cast",
                                                "RenderTargetView",
                                                "return",
                                                "row_major",
                                                "RWBuffer",
                                                "RWByteAddressBuffer",
                                                "RWStructuredBuffer",
                                                "RWTexture1D",
                                                "RWTexture1DArray",
                                                "RWTexture2D",
                                                "RWTexture2DArray",
                                                "RWTexture3D",
                                                "sample",
                                                "sampler",
                                                "sampler1D",
                                                "sampler2D",
                                                "sampler3D",
                                                "samplerCUBE",
                                                "sampler_state",
                                                "SamplerComparisonState",
                                                "SamplerState",
                                                "shared",
                                                "short",
                                                "signed",
                                                "sizeof",
                                                "snorm",
                                                "stateblock",
                                                "stateblock_state",
                                                "static",
                                                "static_cast",
                                                "string",
                                                "struct",
                                                "StructuredBuffer",
                                                "switch",
                                                "tbuffer",
                                                "technique",
                                                "technique10",
                                                "technique11",
                                                "template",
                                                "texture",
                                                "Texture1D",
                                                "texture1D",
                                                "Texture1DArray",
                                                "Texture2D",
                                                "texture2D",
                                                "Texture2DArray",
                                                "Texture2DMS",
                                                "Texture2DMSArray",
                                                "Texture3D",
                                                "texture3D",
                                                "TextureCube",
                                                "textureCUBE",
                                                "TextureCubeArray",
                                                "this",
                                                "throw",
                                                "triangle",
                                                "triangleadj",
                                                "TriangleStream",
                                                "true",
                                                "try",
                                                "typedef",
                                                "typename",
                                                "uint",
                                                "uniform",
                                                "union",
                                                "unorm",
                                                "unsigned",
                                                "using",
                                                "vector",
                                                "vertexfragment",
                                                "VertexShader",
                                                "vertexshader",
                                                "virtual",
                                                "void",
                                                "volatile",
                                                "while"};
  // The reference stays valid for the rest of the program's run, so SpellingFaults can look up
  // name after name without copying the set.
  return s_words;
}

namespace spelling_detail {

// Testing the first character is enough for what Tokens returns, because a token that starts with
// a letter or an underscore holds only letters, digits and underscores. Numbers, punctuation and
// the empty string fail. The cast matters because std::isalpha has undefined behaviour for a
// negative char other than EOF.
inline bool IsWord(const std::string& t) {
  return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// float, float3, float4x4, int2, bool, Texture2D, SamplerState … and the
// structures the text declares itself.
inline bool IsType(const std::string& t, const std::set<std::string>& structs) {
  // Declared names must match in full. With `struct VOut` in the text, `VOut o` is seen as a
  // declaration and its variable `o` gets checked. SpellingFaults fills this set with cbuffer
  // names too.
  if (structs.count(t)) return true;
  // The order of this list does not affect the result, because a name that fails one entry is
  // still tried against the rest. `uint` is not caught by `int`, since the comparison is made at
  // the start of the name.
  static const char* const kScalars[] = {"bool", "int", "uint", "float", "half", "double", "dword"};
  for (const char* scalar : kScalars) {
    const std::string s = scalar;
    if (t.compare(0, s.size(), s) != 0) continue;
    // What follows the scalar decides, since a prefix alone proves nothing: `interface` starts
    // with `int` but leaves `erface`, which is no vector or matrix size.
    const std::string rest = t.substr(s.size());
    // Three endings pass: nothing, one digit from 1 to 4, or two such digits around an `x`. So
    // `float`, `float3` and `float4x4` are types, while `float5` leaves `5` and `int32` leaves
    // `32`, and both are turned down.
    if (rest.empty() || (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') ||
        (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' &&
         rest[2] <= '4'))
      return true;
  }
  // Resource types are known by how they begin, with case, so a variable called `texture` or
  // `sampler` is not taken for a type and can still be reported as a name. `Stream` may stand
  // anywhere in the word, which covers `PointStream`, `LineStream` and `TriangleStream`.
  return t == "void" || t.rfind("Texture", 0) == 0 || t.rfind("Sampler", 0) == 0 ||
         t.find("Stream") != std::string::npos;
}

// Words, numbers and single punctuation characters, comments left out.
inline std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    // The character classes below need a value that is not negative, so bytes above 127 are
    // converted first. Such bytes in a comment are skipped with it.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Comments have to be tested before punctuation, or their text would be split into words and
    // reported. On the last character, compare looks at the one that is left, so the test simply
    // fails there.
    if (text.compare(i, 2, "//") == 0) {
      // The scan resumes on the newline itself, which the whitespace branch then consumes. A line
      // comment that ends the text without a newline ends the scan, and the tokens found so far
      // are returned.
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (text.compare(i, 2, "/*") == 0) {
      // The comment is dropped without leaving a token, so the words on its two sides become
      // neighbours in the list. If it is not closed, the rest of the text counts as comment.
      i = text.find("*/", i);
      if (i == std::string::npos) break;
      i += 2;
    } else if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_') {
      // A word runs on through digits, so `float4x4` and `tc1` are single tokens. The dot is not
      // part of a word: `tc1.xy` gives `tc1`, `.` and `xy`, the sequence that the member check in
      // SpellingFaults looks for.
      size_t j = i;
      while (j < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
        ++j;
      tokens.push_back(text.substr(i, j - i));
      i = j;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < text.size() &&
                                   std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      // Letters, dots and `#` stay in the number so that `1.#INF` comes out as one token and can
      // be reported whole. A sign is taken only straight after an exponent letter: `1e-5f` is one
      // token, while `1-5` is three. Reading `text[j - 1]` is in range because the first character
      // is a digit or a dot, not a sign.
      size_t j = i;
      while (j < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '.' ||
              text[j] == '#' ||
              ((text[j] == '-' || text[j] == '+') && (text[j - 1] == 'e' || text[j - 1] == 'E'))))
        ++j;
      tokens.push_back(text.substr(i, j - i));
      i = j;
    } else {
      // Operators of two characters come out as two tokens, for example `==` as `=` and `=`. The
      // callers only need to recognise single brackets, commas, dots and the like.
      tokens.push_back(std::string(1, text[i]));
      ++i;
    }
  }
  return tokens;
}

}  // namespace spelling_detail

// What a strict HLSL compiler would refuse in `text`, one line each: names
// the text declares (variables, parameters, functions, structures, members)
// or reads as members that are words of the language, and numbers written
// with '#'.
inline std::vector<std::string> SpellingFaults(const std::string& text) {
  using namespace spelling_detail;
  // Everything below works on positions in this list, so line breaks, spacing and comments in the
  // shader text have no influence on what is found.
  const std::vector<std::string> t = Tokens(text);
  std::vector<std::string> faults;
  std::set<std::string> structs;
  // This pass has to be complete before the main loop, because IsType needs the structure names
  // and a text may use one ahead of the place where the loop meets its declaration. The bound `k +
  // 1` leaves out a keyword that is the last token.
  for (size_t k = 0; k + 1 < t.size(); ++k)
    if (t[k] == "struct" || t[k] == "cbuffer") structs.insert(t[k + 1]);
  // Findings are appended in token order, and a word that occurs twice is reported twice. For
  // `bool pass;` the line reads "name `pass` is a word of HLSL". An empty result means that
  // nothing was found.
  auto name = [&](const std::string& n, const char* how) {
    if (HlslWords().count(n)) faults.push_back(std::string(how) + " `" + n + "` is a word of HLSL");
  };
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k].find('#') != std::string::npos) faults.push_back("number `" + t[k] + "`");
    // Member reads are checked where they are used, whatever the object is, so `o.pass` is
    // reported even if the declaration of `pass` is not in the text. A fraction such as `.5` does
    // not get here, as Tokens keeps its dot in the number.
    if (t[k] == "." && k + 1 < t.size() && IsWord(t[k + 1])) name(t[k + 1], "member");
    if ((t[k] == "struct" || t[k] == "cbuffer") && k + 1 < t.size()) name(t[k + 1], "structure");
    // From here on the token is a type, and what follows it decides whether this is a declaration.
    // Parameters and members need no handling of their own, because they have a type in front as
    // well.
    if (!IsType(t[k], structs)) continue;
    size_t at = k + 1;
    // In `Texture2D<float4> tex0` the name stands behind the closing bracket, so the arguments are
    // stepped over. If that bracket is missing, `at` ends one past the size of the list, and the
    // next test catches it.
    if (at < t.size() && t[at] == "<") {  // template arguments
      while (at < t.size() && t[at] != ">") ++at;
      ++at;
    }
    // A constructor such as `float3(x, 0, 0)` is followed by a bracket and a cast such as
    // `(float)x` by `)`, so neither is taken for a declaration. When a second type follows
    // directly, it is left for its own turn in the loop.
    if (at >= t.size() || !IsWord(t[at]) || IsType(t[at], structs)) continue;
    // This covers the name of a function as well as that of a variable, since `float4 main(` has
    // the same form as `float4 x`.
    name(t[at], "name");
    // Further names of the same declaration: after a comma outside brackets.
    int depth = 0;
    for (size_t j = at + 1; j < t.size(); ++j) {
      const std::string& p = t[j];
      // Commas inside brackets separate arguments or parameters, not declared names. In `float a =
      // max(b, c), pass = 0;` the comma after `b` is at depth 1 and passed over, while the one
      // after `)` is at depth 0 and leads to `pass`.
      if (p == "(" || p == "[") ++depth;
      if (p == ")" || p == "]") --depth;
      // A negative depth means that the bracket around a parameter has closed, so its list is
      // over. At depth 0 the declaration ends at `;`, at the `{` of a function body or at the `}`
      // of an enclosing block.
      if (depth < 0 || (depth == 0 && (p == ";" || p == "{" || p == "}"))) break;
      // A name is followed by its value, its bounds, its semantic or the
      // list's next punctuation; a modifier (`inout`) by a type.
      static const std::set<std::string> kAfterName = {"=", ",", ";", "[", ":", ")"};
      // A comma between parameters looks the same as one between names, and the token after the
      // word tells them apart. In `float a, inout float b` the word `inout` is followed by
      // `float`, so it is not reported, although it is in HlslWords. In `float a, pass;` the word
      // is followed by `;` and is.
      if (depth == 0 && p == "," && j + 2 < t.size() && IsWord(t[j + 1]) &&
          kAfterName.count(t[j + 2]))
        name(t[j + 1], "name");
    }
  }
  return faults;
}

}  // namespace shaders_test
