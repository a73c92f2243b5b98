#pragma once
// Hyphenation of the app's text with the US-English patterns that Debian
// packages for libhyphen ("hyph_en_US.dic"). The program loads them once, off
// the UI thread (loadHyphenationPatterns), and keeps them program-wide in
// HyphenationStore; AppText breaks a word that is wider than its line at a
// pattern point and draws U+2010 HYPHEN there (hyphenateToFit). Every text is
// hyphenated with these patterns, whatever the UI language.

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QFont;

struct _HyphenDict;

namespace quorvel {

// The hyphen drawn where a word breaks.
inline constexpr QChar kHyphen = QChar(0x2010);

class HyphenationPatterns
{
public:
    // Null, with the reason in `error`, when the file is missing or unreadable.
    static std::shared_ptr<const HyphenationPatterns> fromFile(const QString &path, QString *error);
    ~HyphenationPatterns();
    HyphenationPatterns(const HyphenationPatterns &) = delete;
    HyphenationPatterns &operator=(const HyphenationPatterns &) = delete;

    // Where `word` (letters only) may break: each entry is the number of
    // characters before a break. Empty when the patterns find no point.
    QList<int> breakPoints(const QString &word) const;

private:
    explicit HyphenationPatterns(_HyphenDict *dict) : m_dict(dict) {}
    _HyphenDict *m_dict;
};

// The patterns the program's text uses: none until a load has succeeded.
// Read and set from any thread; patternsChanged is emitted on the thread that
// set them (queued to receivers on the main thread).
class HyphenationStore : public QObject
{
    Q_OBJECT

public:
    static HyphenationStore &instance();

    std::shared_ptr<const HyphenationPatterns> patterns() const;
    void setPatterns(std::shared_ptr<const HyphenationPatterns> patterns);

Q_SIGNALS:
    void patternsChanged();

private:
    mutable QMutex m_mutex;
    std::shared_ptr<const HyphenationPatterns> m_patterns;
};

// Where Debian installs the US-English patterns.
inline constexpr const char *kHyphenationPatternFile = "/usr/share/hyphen/hyph_en_US.dic";

// Reads `path` on a worker thread and there puts the patterns into `store`, or
// logs once why there are none (text then wraps without hyphens). The future
// finishes in both cases, after the store is set, without the help of the
// main thread's event loop.
QFuture<void> startHyphenationPatternLoad(const QString &path, HyphenationStore &store);

// The program's one load of kHyphenationPatternFile into the program-wide
// store: the first call starts it, every call returns the same future.
QFuture<void> loadHyphenationPatterns();

// How the program starts that load; tests hand in a slower one.
using HyphenationLoader = std::function<QFuture<void>()>;

// `text` as laid out `width` wide in `font` with wrapping, with U+2010 put in
// every word that is wider than a line, at the last pattern point whose part
// still fits on the line, so that the text breaks there. Words that fit are
// left alone; a word whose patterns give no fitting point is left as it is.
QString hyphenateToFit(const QString &text, const QFont &font, qreal width, const HyphenationPatterns &patterns);

} // namespace quorvel
