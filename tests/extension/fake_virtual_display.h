#pragma once
// A virtual-display plug-in that follows a script, and a screen layout it
// adds its screen to: after the plug-in reports the start, the layout lists
// one more screen from the N-th listing on. Every duration is the test's.

#include "common/desktop_source.h"
#include "media/capture/desktop_source_list.h"
#include "media/plugins/virtual_display.h"

#include <QPair>
#include <QTimer>

#include <functional>
#include <optional>

namespace quorvel::test {

struct FakeScreenLayout {
    QList<DesktopSource> screens{{QStringLiteral("0"), QStringLiteral("Screen 1"), SourceKind::Screen, {}}};
    int polls = 0;
    // The screen that comes once polls reaches addAtPoll (-1: never).
    std::optional<DesktopSource> coming;
    int addAtPoll = -1;
    // Listings from this one on fail (-1: none fails).
    int failFromPoll = -1;

    std::optional<QList<DesktopSource>> list(QString *error)
    {
        ++polls;
        if (failFromPoll >= 0 && polls >= failFromPoll) {
            if (error)
                *error = QStringLiteral("the desktop cannot be listed");
            return std::nullopt;
        }
        if (coming && addAtPoll >= 0 && polls >= addAtPoll) {
            screens << *coming;
            coming.reset();
        }
        return screens;
    }
};

// The layout as the platform's source list, for a DesktopSourceModel.
class LayoutSourceList : public DesktopSourceList
{
public:
    explicit LayoutSourceList(FakeScreenLayout *layout) : m_layout(layout) {}
    std::optional<QList<DesktopSource>> enumerate(QString *error) override { return m_layout->list(error); }
    QImage grabThumbnail(const DesktopSource &, QSize maxSize) override
    {
        QImage image(maxSize.boundedTo(QSize(160, 90)), QImage::Format_RGB32);
        image.fill(QColor(0x5D, 0x80, 0xED));
        return image;
    }

private:
    FakeScreenLayout *m_layout;
};

class ScriptedVirtualDisplayPlugin : public IVirtualDisplayPlugin
{
public:
    struct Script {
        std::optional<bool> supported = true;
        std::optional<bool> initializeAnswer = true;
        // The answer to "startVirtualDisplay"; answersStart false: none ever.
        bool answersStart = true;
        std::optional<bool> startAnswer = true;
        QString startError;
        int answerAfterMs = 0;
        // The started event this long after the start call (-1: never);
        // an error event comes first when errorBeforeStarted.
        int startedAfterMs = 0;
        bool errorBeforeStarted = false;
        // The new screen shows from this many listings after the start.
        int screenAfterPolls = 2;
        DesktopSource newScreen{QStringLiteral("7"), QStringLiteral("Screen 2"), SourceKind::Screen, {}};
    };

    explicit ScriptedVirtualDisplayPlugin(FakeScreenLayout *layout = nullptr) : m_layout(layout) {}

    Script script;
    QList<QPair<QString, QVariantMap>> calls;

    QStringList methods() const
    {
        QStringList out;
        for (const auto &call : calls)
            out << call.first;
        return out;
    }

    void emitEvent(const QString &name, QVariantMap details = {})
    {
        details.insert(QStringLiteral("event"), name);
        Q_EMIT event(details);
    }

    void invoke(const QString &method, const QVariantMap &arguments, Reply reply) override
    {
        calls.append({method, arguments});
        if (method == u"initialize") {
            reply(VirtualDisplayReply::of(script.initializeAnswer ? QVariant(*script.initializeAnswer) : QVariant()));
        } else if (method == u"isSupported") {
            reply(VirtualDisplayReply::of(script.supported ? QVariant(*script.supported) : QVariant()));
        } else if (method == u"startVirtualDisplay") {
            if (script.errorBeforeStarted)
                QTimer::singleShot(0, this, [this] {
                    emitEvent(QStringLiteral("virtualDisplayError"), {{QStringLiteral("code"), 3}});
                });
            if (script.startedAfterMs >= 0)
                QTimer::singleShot(script.startedAfterMs, this, [this] {
                    if (m_layout) {
                        m_layout->coming = script.newScreen;
                        m_layout->addAtPoll = m_layout->polls + script.screenAfterPolls;
                    }
                    emitEvent(QStringLiteral("virtualDisplayStarted"));
                });
            if (!script.answersStart)
                return;
            const VirtualDisplayReply answer = script.startError.isEmpty()
                ? VirtualDisplayReply::of(script.startAnswer ? QVariant(*script.startAnswer) : QVariant())
                : VirtualDisplayReply::failure(script.startError);
            QTimer::singleShot(script.answerAfterMs, this, [reply, answer] { reply(answer); });
        } else {
            reply(VirtualDisplayReply::of(QVariant()));
        }
    }

private:
    FakeScreenLayout *m_layout;
};


} // namespace quorvel::test
