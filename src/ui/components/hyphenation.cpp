#include "ui/components/hyphenation.h"

#include "base/logging.h"

#include <QFile>
#include <QFontMetricsF>
#include <QMutexLocker>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <hyphen.h>

#include <cstdlib>
#include <vector>

namespace quorvel {
namespace {

// Longer runs of letters are no words: they are left to wrap as they are.
constexpr int kMaxWordLength = 200;

// Letters of the Latin script (with their combining marks) make the words the
// patterns know; every other character, other scripts' letters included, is
// left as it stands.
bool isWordChar(QChar c)
{
    return (c.isLetter() && c.script() == QChar::Script_Latin) || (c.isMark() && c.script() == QChar::Script_Inherited);
}

void freeReplacements(char **rep, int *pos, int *cut, int size)
{
    if (rep) {
        for (int i = 0; i < size; ++i)
            std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
}

} // namespace

std::shared_ptr<const HyphenationPatterns> HyphenationPatterns::fromFile(const QString &path, QString *error)
{
    if (!QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("no such file");
        return nullptr;
    }
    HyphenDict *dict = hnj_hyphen_load(QFile::encodeName(path).constData());
    if (!dict || !dict->utf8) {
        if (dict)
            hnj_hyphen_free(dict);
        if (error)
            *error = QStringLiteral("not a UTF-8 hyphenation pattern file");
        return nullptr;
    }
    return std::shared_ptr<const HyphenationPatterns>(new HyphenationPatterns(dict));
}

HyphenationPatterns::~HyphenationPatterns() { hnj_hyphen_free(m_dict); }

QList<int> HyphenationPatterns::breakPoints(const QString &word) const
{
    const QString lower = word.toLower();
    if (word.isEmpty() || word.size() > kMaxWordLength || lower.size() != word.size())
        return {};
    const QByteArray utf8 = lower.toUtf8();
    std::vector<char> hyphens(std::size_t(utf8.size()) + 5, '0');
    char **rep = nullptr;
    int *pos = nullptr;
    int *cut = nullptr;
    const int failed = hnj_hyphen_hyphenate3(m_dict, utf8.constData(), int(utf8.size()), hyphens.data(), nullptr,
                                             &rep, &pos, &cut, std::max<int>(m_dict->lhmin, 2),
                                             std::max<int>(m_dict->rhmin, 2), m_dict->clhmin, m_dict->crhmin);
    freeReplacements(rep, pos, cut, int(utf8.size()));
    if (failed)
        return {};
    // The vector is indexed by byte: an odd digit after a character's last
    // byte allows a break after that character.
    QList<int> points;
    qsizetype byteEnd = 0;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        if (lower[i].isHighSurrogate())
            continue;
        const char32_t code = lower[i].isLowSurrogate() && i > 0
                                  ? QChar::surrogateToUcs4(lower[i - 1], lower[i])
                                  : char32_t(lower[i].unicode());
        byteEnd += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (i + 1 < lower.size() && (hyphens[std::size_t(byteEnd - 1)] - '0') % 2 == 1)
            points << int(i + 1);
    }
    return points;
}

HyphenationStore &HyphenationStore::instance()
{
    static HyphenationStore store;
    return store;
}

std::shared_ptr<const HyphenationPatterns> HyphenationStore::patterns() const
{
    const QMutexLocker lock(&m_mutex);
    return m_patterns;
}

void HyphenationStore::setPatterns(std::shared_ptr<const HyphenationPatterns> patterns)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_patterns = std::move(patterns);
    }
    Q_EMIT patternsChanged();
}

QFuture<void> startHyphenationPatternLoad(const QString &path, HyphenationStore &store)
{
    // All of it on the worker: the future finishes when the worker is done,
    // whether or not (and under which application object) the main thread
    // runs its event loop.
    return QtConcurrent::run([path, &store] {
        QString error;
        std::shared_ptr<const HyphenationPatterns> patterns = HyphenationPatterns::fromFile(path, &error);
        if (patterns)
            store.setPatterns(std::move(patterns));
        else
            appLogger().warning(
                QStringLiteral("Hyphenation patterns not loaded from %1: text wraps without hyphens").arg(path),
                error);
    });
}

QFuture<void> loadHyphenationPatterns()
{
    static const QFuture<void> load =
        startHyphenationPatternLoad(QString::fromLatin1(kHyphenationPatternFile), HyphenationStore::instance());
    return load;
}

QString hyphenateToFit(const QString &text, const QFont &font, qreal width, const HyphenationPatterns &patterns)
{
    const QFontMetricsF metrics(font);
    const auto fits = [&](const QString &line) { return metrics.horizontalAdvance(line) <= width; };
    // Where Qt may break the line without breaking a word.
    QSet<qsizetype> breakable;
    QTextBoundaryFinder lineBreaks(QTextBoundaryFinder::Line, text);
    for (qsizetype at = lineBreaks.toNextBoundary(); at > 0; at = lineBreaks.toNextBoundary())
        breakable.insert(at);
    QString out;
    out.reserve(text.size() + 8);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            out += text[i++];
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text[i]))
            ++i;
        const QString word = text.mid(start, i - start);
        // What stands on the line with the word: the characters between it
        // and the line-break opportunities around it (a bracket, a full
        // stop, the part before a hyphen-minus).
        qsizetype leadStart = start;
        while (leadStart > 0 && !breakable.contains(leadStart))
            --leadStart;
        qsizetype trailEnd = i;
        while (trailEnd < text.size() && !breakable.contains(trailEnd))
            ++trailEnd;
        while (trailEnd > i && text[trailEnd - 1].isSpace())
            --trailEnd;
        QString lead = text.mid(leadStart, start - leadStart);
        const QString trail = text.mid(i, trailEnd - i);
        if (fits(lead + word + trail)) {
            out += word;
            continue;
        }
        const QList<int> points = patterns.breakPoints(word);
        int from = 0;
        while (!fits(lead + word.mid(from) + trail)) {
            int best = -1;
            for (const int point : points) {
                if (point <= from)
                    continue;
                if (!fits(lead + word.mid(from, point - from) + kHyphen))
                    break;
                best = point;
            }
            if (best < 0)
                break;
            out += word.mid(from, best - from) + kHyphen;
            from = best;
            lead.clear();
        }
        out += word.mid(from);
    }
    return out;
}

} // namespace quorvel
