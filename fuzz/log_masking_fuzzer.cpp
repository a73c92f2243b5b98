// libFuzzer target for the masking of secrets in logged texts: a JSON text
// (as the control channel and the SFU send them) carries one secret value in
// one of the forms the program masks, at a place the input chooses (often
// across the logged length), among text the input chooses. Masked and cut for
// the log, no run of 4 or more characters of the secret may remain, unless
// the text without the secret holds that run too.
//
// Input: byte 0 picks the form, bytes 1 and 2 where the secret stands
// (around the cut), then the secret's characters up to a zero byte (letters
// and digits are kept, at most 64), then the surrounding text.
#include "base/masking.h"
#include "fuzz_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

using namespace quorvel;
using Json = nlohmann::ordered_json;

namespace {

constexpr qsizetype kCut = 4096;

struct Form {
    const char *key;    // the member that holds the value
    const char *before; // the value's text around the secret
    const char *after;
};

const std::array<Form, 14> kForms{{
    {"credential", "", ""},
    {"password", "", ""},
    {"token", "", ""},
    {"reconnectionToken", "", ""},
    {"keyHex", "", ""},
    {"saltHex", "", ""},
    {"url", "wss://room.example/ws?token=", "&v=1"},
    {"url", "https://api.example/x?a=1&password=", ""},
    {"url", "https://api.example/x?signature=", "#top"},
    {"urls", "turn:user:", "@relay.example:3478?transport=udp"},
    {"urls", "turns:", ":pw@relay.example:5349"},
    {"urls", "turn://user:", "@relay.example"},
    {"sdp", "v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:", "\r\na=setup:actpass\r\n"},
    {"sdp", "v=0\na=ice-pwd:", ""},
}};

bool isSecretChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text with the secret at the chosen place: a padding member before the
// secret's member moves the secret to start at the cut minus 64 plus place
// (place 0 to 127, so that the secret often crosses the cut).
QString frame(const Form &form, const std::string &secret, const std::string &filler, int place)
{
    Json object{{"method", "x"}, {"filler", filler}, {"pad", ""}};
    // Unpadded, the secret starts after this object's text without its "}",
    // a comma, the quoted key, a colon and the value's opening text.
    const qsizetype start = QString::fromStdString(object.dump()).size() +
                            qsizetype(Json(std::string(form.key)).dump().size()) +
                            qsizetype(Json(std::string(form.before)).dump().size());
    const qsizetype wanted = kCut - 64 + place;
    object["pad"] = std::string(size_t(std::max<qsizetype>(0, wanted - start)), '.');
    object[form.key] = std::string(form.before) + secret + form.after;
    object["tail"] = filler;
    return QString::fromStdString(object.dump());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const Form &form = kForms[data[0] % kForms.size()];
    const int place = int((data[1] | (data[2] << 8)) % 128);
    std::string secret;
    size_t i = 3;
    for (; i < size && data[i] != 0; ++i) {
        if (isSecretChar(char(data[i])) && secret.size() < 64)
            secret.push_back(char(data[i]));
    }
    if (secret.size() < 4)
        return 0;
    const QString fillerText = fuzz::textOf(data + std::min(i + 1, size), size - std::min(i + 1, size));
    const std::string filler = fillerText.toStdString();

    const QString text = frame(form, secret, filler, place);
    const QString without = frame(form, std::string(), filler, place);
    const QString logged = maskSecretsAndCut(text, kCut);
    fuzz::check(logged.size() <= kCut, "the logged text is cut to its length");
    fuzz::check(!logged.contains(QString::fromStdString(secret)), "a secret is masked whole");
    for (size_t from = 0; from + 4 <= secret.size(); ++from) {
        const QString run = QString::fromStdString(secret.substr(from, 4));
        fuzz::check(!logged.contains(run) || without.contains(run), "no run of a secret stays after masking");
    }
    return 0;
}
