#include "base/json_depth.h"

namespace quorvel {

bool jsonDepthWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            // An unbalanced closer is the parser's to refuse.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

std::string jsonTooDeepText()
{
    return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

} // namespace quorvel
