#include "base/masking.h"

#include <QRegularExpression>

namespace quorvel {
namespace {

const QString kMask = QStringLiteral("***");

bool isSecretKey(const std::string &key)
{
    static const char *const secrets[] = {"credential", "password", "token", "icePwd", "ice-pwd"};
    for (const char *secret : secrets) {
        if (QString::fromStdString(key).compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isSchemeChar(QChar c)
{
    return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'+' || c == u'.' || c == u'-';
}

// What may stand in a URL's user information as logged: anything but "/",
// "@", white space and a quote (the end of a JSON string).
bool isUserInfoChar(QChar c)
{
    return c != u'/' && c != u'@' && c != u'"' && !c.isSpace();
}

// The user and password of URLs, "scheme://user:pass@host" and
// "scheme:user:pass@host", masked. Each "@" is looked at once and the text
// before it back to the last "/", "@", space or quote: linear in the text's
// length whatever it holds (a frame of a megabyte is masked too).
QString maskUrlUserInfo(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        qsizetype start = at;
        while (start > 0 && isUserInfoChar(text[start - 1]))
            --start;
        qsizetype maskFrom = -1;
        if (start >= 4 && text[start - 1] == u'/' && text[start - 2] == u'/' && text[start - 3] == u':' &&
            isSchemeChar(text[start - 4])) {
            maskFrom = start; // scheme://user:pass@
        } else if (start < at && text[start].isLetter() && text[start].unicode() < 128) {
            qsizetype colon = start + 1;
            while (colon < at && isSchemeChar(text[colon]))
                ++colon;
            if (colon + 1 < at && text[colon] == u':')
                maskFrom = colon + 1; // scheme:user:pass@
        }
        if (maskFrom < 0 || maskFrom >= at)
            continue;
        out += QStringView(text).mid(copied, maskFrom - copied);
        out += kMask;
        copied = at;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// ICE passwords of SDP and the user information of URLs, in plain text and in
// text written as a JSON string.
QString maskTextSecrets(const QString &text)
{
    const QString masked = text.contains(QLatin1String("a=ice-pwd:")) ? maskIcePasswords(text) : text;
    return masked.contains(u'@') ? maskUrlUserInfo(masked) : masked;
}

} // namespace

QString maskChannelSecrets(const QString &text)
{
    static const QRegularExpression secret(QStringLiteral(
        R"re(("(?:reconnectionToken|credential|keyHex|saltHex|password|token)"\s*:\s*)"(?:[^"\\]++|\\.)*+")re"));
    // Signed requests carry the display-code password as a query parameter.
    static const QRegularExpression query(QStringLiteral(R"re(([?&](?:token|password|signature)=)[^&#\s"]*+)re"));
    QString masked = text;
    masked.replace(secret, QStringLiteral("\\1\"") + kMask + u'"');
    if (masked.contains(u'='))
        masked.replace(query, QStringLiteral("\\1") + kMask);
    return maskTextSecrets(masked);
}

QString maskSecretsAndCut(const QString &text, qsizetype maxChars)
{
    return maskChannelSecrets(text).left(maxChars);
}

QString urlWithoutQuery(const QString &url)
{
    qsizetype cut = url.indexOf(QLatin1Char('?'));
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    if (cut < 0 || (hash >= 0 && hash < cut))
        cut = hash;
    return cut < 0 ? url : url.left(cut);
}

QString maskIcePasswords(const QString &sdp)
{
    // The value runs to the end of its line; in SDP written as a JSON string
    // the line ends at an escaped "\r" or "\n", the string at a bare quote.
    static const QRegularExpression icePwd(QStringLiteral(R"re((a=ice-pwd:)(?:[^\r\n\\"]++|\\[^rn])*+)re"));
    QString out = sdp;
    return out.replace(icePwd, QStringLiteral("\\1") + kMask);
}

nlohmann::ordered_json maskJsonSecrets(nlohmann::ordered_json json)
{
    if (json.is_object()) {
        for (auto &[key, value] : json.items()) {
            if (isSecretKey(key) && !value.is_null())
                value = kMask.toStdString();
            else
                value = maskJsonSecrets(std::move(value));
        }
    } else if (json.is_array()) {
        for (auto &element : json)
            element = maskJsonSecrets(std::move(element));
    } else if (json.is_string()) {
        // SDP with ICE passwords, and server URLs that carry a user and
        // password (a relay candidate's "url" names its TURN server).
        const QString text = QString::fromStdString(json.get<std::string>());
        const QString masked = maskTextSecrets(text);
        if (masked != text)
            json = masked.toStdString();
    }
    return json;
}

} // namespace quorvel
