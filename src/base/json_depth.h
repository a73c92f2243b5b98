#pragma once
// The nesting limit for JSON that comes from outside the program (control
// frames, data channel messages, the cloud lookup's reply, the encoder
// profiles file). Parsers and the code that walks a parsed document recurse
// once per level, so a text of a few hundred kilobytes nested deeply enough
// would overflow the stack; nothing this program reads nests deeper than a
// handful of levels.

#include <string>
#include <string_view>

namespace quorvel {

inline constexpr int kMaxJsonDepth = 32;

// True when no array or object in the text lies more than maxDepth levels
// deep (the outermost value is level 1). Strings are skipped; the text need not
// be valid JSON, so this is checked before parsing.
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// "nested deeper than 32 levels": the reason given when the check fails.
std::string jsonTooDeepText();

} // namespace quorvel
