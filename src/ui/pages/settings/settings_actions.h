#pragma once
// What the settings list and the settings pages do beyond switching pages:
// the knowledge-base and feedback links, the update check, the language and
// text-size choices with their analytics events, and the labels the pages
// compute. The QML singleton SettingsActions; the composition root makes it
// with its collaborators.
//
// External links open only when they are https addresses; anything else is
// logged and left alone.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class EventTracker;
class TextScaleProvider;

namespace l10n {
class PrefLanguageProvider;
}

// The knowledge-base article for the UI language name: the t_CN article for
// "繁體中文", else the en_US one, under the site's base address.
QUrl knowledgeBaseUrl(const QString &siteBase, const QString &languageName);

// True when the link may be opened: an absolute https address with a host.
bool isOpenableExternalLink(const QUrl &url);

// "Normal (1.0)", "Large (1.5)", "XLarge (2.0)" in the loaded language; the
// names come from the caller (the text catalogue), the factor is printed with
// one decimal.
QString textSizeOptionLabel(const QString &name, double factor);

class SettingsActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Parts {
        EventTracker *tracker = nullptr;
        // The update check (UpdateService::checkForSettings): the no-network
        // dialog at once without connectivity, else the check and the dialog
        // of its result while the page exists.
        std::function<void(QObject *page)> checkForUpdates;
        TextScaleProvider *textScale = nullptr;
        QString knowledgeBaseSite;  // "https://host", no trailing "/"
        QString feedbackFormUrl;
        // Opens a link with the platform's default handler; QDesktopServices
        // when empty.
        std::function<bool(const QUrl &)> openUrl;
    };

    explicit SettingsActions(Parts parts, QObject *parent = nullptr);
    static SettingsActions *create(QQmlEngine *engine, QJSEngine *);

    // Opens the link when isOpenableExternalLink allows it; false otherwise.
    bool openExternalLink(const QUrl &url);

    // Row 3: "click_news", then the article for the UI language name.
    Q_INVOKABLE void openKnowledgeBase(const QString &languageName);
    // Row 4: "click_check_update", then the update check for the page.
    Q_INVOKABLE void checkForUpdates(QObject *page);
    // Row 5: "click_feedback", then the feedback form.
    Q_INVOKABLE void openFeedback();
    // A language row: "click_language"; the page then sets the language.
    Q_INVOKABLE void trackLanguageChoice();
    // The text size drop-down's choice: "normal", "large" or "xlarge".
    Q_INVOKABLE void chooseTextSize(const QString &option);
    Q_INVOKABLE QString textSizeLabel(const QString &name, double factor) const
    {
        return textSizeOptionLabel(name, factor);
    }

private:
    void track(const char *name);

    Parts m_parts;
};

} // namespace quorvel
