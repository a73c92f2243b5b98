/*
 * Answers text requests by resolving a locale name to a registered table and calling the function
 * that the table holds for the key. The name helpers at the top derive alternative spellings of a
 * locale, and resolveLocaleName tries them in a fixed order against a test supplied by the caller.
 * RegisteredTextLookup uses that to pick a table and remembers its last answer until a
 * registration succeeds. MessageLookup sits on top and returns the English default whenever a step
 * yields nothing. A lookup has to be installed before locales are registered, since earlier
 * registrations are dropped.
 */
#include "l10n/message_lookup.h"

namespace quorvel::l10n {
namespace {

// Finds the end of a two- or three-letter language code: "en-US" gives 2, "fil_PH" gives 3, and a
// name with no "-" or "_" at either place gives -1. Position 2 is tried first and wins when both
// hold a separator.
int separatorIndex(const QString &name)
{
    for (int index : {2, 3}) {
        // The size test must come first, because at() needs an index inside the string.
        if (name.size() > index && (name.at(index) == u'-' || name.at(index) == u'_'))
            return index;
    }
    return -1;
}

} // namespace

QString canonicalLocaleName(const QString &name)
{
    if (name.size() < 5)
        return name;
    const int separator = separatorIndex(name);
    if (separator < 0)
        return name;
    const QString after = name.mid(separator + 1);
    // The first separator becomes "_", and the part before it keeps its case. A short remainder is
    // taken as a region and put in upper case, while a longer one is left alone, including further
    // separators: "zh-Hant-TW" becomes "zh_Hant-TW".
    return name.left(separator) + u'_' + (after.size() <= 3 ? after.toUpper() : after);
}

QString shortLocaleName(const QString &name)
{
    if (name.size() < 2)
        return name;
    const int separator = separatorIndex(name);
    if (separator >= 0)
        return name.left(separator).toLower();
    // Without a separator, up to three characters count as a bare language code, so "EN" becomes
    // "en". Longer names such as "fallback" come back unchanged.
    return name.size() < 4 ? name.toLower() : name;
}

QString oldLocaleName(const QString &name)
{
    static const std::pair<const char16_t *, const char16_t *> swaps[] = {
        {u"iw", u"he"}, {u"fil", u"tl"}, {u"id", u"in"}, {u"no", u"nb"}};
    for (const auto &[a, b] : swaps) {
        // The whole name is compared, with case, so "no" becomes "nb" but "no_NO" stays. That is
        // why resolveLocaleName also applies the swap to the short form.
        if (name == QStringView(a))
            return QString::fromUtf16(b);
        if (name == QStringView(b))
            return QString::fromUtf16(a);
    }
    return name;
}

std::optional<QString> resolveLocaleName(const QString &name, const NameTest &exists,
                                         const std::optional<QString> &ifNothingFound)
{
    // An exact match wins before the other forms are worked out, so a table registered under an
    // unusual spelling can still be reached by that spelling.
    if (exists(name))
        return name;
    const QString canonical = canonicalLocaleName(name);
    const QString shortName = shortLocaleName(name);
    // The order runs from the closest form to the most general. With only "no" registered, "nb_NO"
    // fails as it is, in canonical form, as "nb" and as the unswapped full name, then matches when
    // the short form "nb" is swapped to "no". Forms may coincide, which costs a repeated test but
    // does not change the result.
    const QString candidates[] = {
        canonical,
        shortName,
        oldLocaleName(name),
        oldLocaleName(shortName),
        oldLocaleName(canonical),
        QStringLiteral("fallback"),
    };
    for (const QString &candidate : candidates) {
        if (exists(candidate))
            return candidate;
    }
    return ifNothingFound;
}

void RegisteredTextLookup::registerLocale(const QString &name, const TextTableFinder &finder)
{
    if (isRegistered(name))
        return;
    const QString canonical = canonicalLocaleName(name);
    // The finder sees the canonical form and not the name as given, so it needs to know one
    // spelling: for "en-us" it is asked for "en_US".
    const LanguageTextTable *table = finder(canonical);
    if (!table)
        return;
    // emplace leaves an existing entry in place. When the name is already canonical, the second
    // call does nothing, and when the canonical form was registered earlier, it keeps its first
    // table. The map holds bare pointers and does not own the tables, so they must outlive this
    // lookup.
    m_tables.emplace(name, table);
    m_tables.emplace(canonical, table);
    // A registration can change what a remembered locale resolves to.
    m_lastLocale.reset();
}

const LanguageTextTable *RegisteredTextLookup::tableForLocale(const QString &locale)
{
    // An empty m_lastLocale equals no locale, not even an empty one, so m_lastTable is read only
    // when it belongs to this locale. A remembered null is a valid answer too and saves repeating
    // a failed resolution.
    if (m_lastLocale == locale)
        return m_lastTable;
    // Passing the locale itself as the last resort means that the result always has a value, so it
    // can be dereferenced below. If nothing matched, the find on that unregistered name fails and
    // the answer is null.
    const std::optional<QString> resolved = resolveLocaleName(
        locale, [this](const QString &name) { return isRegistered(name); }, locale);
    const auto it = m_tables.find(*resolved);
    m_lastTable = it == m_tables.end() ? nullptr : it->second;
    m_lastLocale = locale;
    return m_lastTable;
}

MessageLookup &MessageLookup::instance()
{
    // Created at the first call and kept until the program ends. C++ makes the creation itself
    // thread-safe, but the members have no lock, so calls belong on one thread.
    static MessageLookup lookup;
    return lookup;
}

QString MessageLookup::defaultLocale()
{
    // A read that writes: the fallback is stored, so peekDefaultLocale() reports "en_US" from here
    // on. Code that must tell "never set" from "en_US" has to peek before anything calls this.
    if (!m_defaultLocale)
        m_defaultLocale = QStringLiteral("en_US");
    return *m_defaultLocale;
}

QString MessageLookup::message(const QString &englishDefault, const QString &key,
                               const MessageArguments &arguments)
{
    // Returning here, before defaultLocale() is called, also means that a request made without an
    // installed lookup leaves the default locale unset.
    if (!m_registered)
        return englishDefault;
    const LanguageTextTable *table = m_registered->tableForLocale(defaultLocale());
    // A missing table and a missing key end the same way, in the English default. That text is
    // returned as given; the arguments are used only by a function found in a table.
    const MessageFunction *function = table ? table->find(key) : nullptr;
    if (!function)
        return englishDefault;
    return (*function)(arguments);
}

void MessageLookup::installIfInitial(
    const std::function<std::unique_ptr<RegisteredTextLookup>()> &maker)
{
    // The maker runs only while nothing is installed, so a later call cannot replace a lookup and
    // lose its registered tables. If the maker returns null, the initial state remains and the
    // next call tries again.
    if (!m_registered)
        m_registered = maker();
}

void MessageLookup::registerLocale(const QString &name, const TextTableFinder &finder)
{
    // A registration made before installIfInitial() is dropped without notice and is not replayed
    // later, so install first and register afterwards.
    if (m_registered)
        m_registered->registerLocale(name, finder);
}

} // namespace quorvel::l10n
