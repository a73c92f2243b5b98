/*
 * Loads a UTF-8 text from a file or resource path in a deferred step and signals when the text
 * differs from the one held.
 */
#include "ui/pages/eula/eula_page_state.h"

#include "base/logging.h"

#include <QFile>
#include <QTimer>

namespace quorvel {

EulaPageState::EulaPageState(QObject *parent) : QObject(parent) {}

void EulaPageState::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}

void EulaPageState::loadEulaText()
{
    // The path is read when the callback runs, so a source set just after the request still
    // counts. With this object as context, the callback is dropped if the object is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        QFile file(m_source);
        if (!file.open(QIODevice::ReadOnly)) {
            appLogger().warning(QStringLiteral("Cannot read the licence agreement ") + m_source,
                                file.errorString());
            return;
        }
        const QString text = QString::fromUtf8(file.readAll());
        if (text != m_text) {
            m_text = text;
            Q_EMIT eulaTextChanged();
        }
    });
}

} // namespace quorvel
