#pragma once
// A DesktopSources model over a desktop the test writes: sources are added,
// removed and renamed by hand, either announced (as the platform reports a
// change) or silent (only the next refresh sees them). Thumbnails are plain
// colour cards. QML: import QuorvelTest, FakeDesktopSources.

#include "media/capture/desktop_source_list.h"
#include "media/capture/desktop_source_model.h"
#include "media/media_facade.h"
#include "media/plugins/audio_output_switcher.h"

#include <QQmlParserStatus>

namespace quorvel::test {

class ScriptedSourceList : public DesktopSourceList
{
    Q_OBJECT
public:
    QList<DesktopSource> sources;
    int enumerations = 0;

    std::optional<QList<DesktopSource>> enumerate(QString *error) override;
    QImage grabThumbnail(const DesktopSource &source, QSize maxSize) override;
};

class FakeDesktopSources : public DesktopSourceModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int enumerations READ enumerations)

public:
    explicit FakeDesktopSources(QObject *parent = nullptr);

    int enumerations() const { return m_list->enumerations; }

    Q_INVOKABLE void addSource(const QString &id, const QString &name, int kind, bool announce = true);
    Q_INVOKABLE void removeSource(const QString &id, bool announce = true);
    Q_INVOKABLE void renameSource(const QString &id, const QString &name);

    void classBegin() override {}
    // Serves this model's thumbnails under image://desktop-sources.
    void componentComplete() override;

private:
    FakeDesktopSources(ScriptedSourceList *list, QObject *parent);
    ScriptedSourceList *m_list;
};

// Answers the driver check with `missing`, a moment later. QML:
// FakeAudioSwitcher.
class FakeAudioSwitcher : public AudioOutputSwitcher
{
    Q_OBJECT
    Q_PROPERTY(bool missing MEMBER missing)
    Q_PROPERTY(int checks MEMBER checks)
public:
    using AudioOutputSwitcher::AudioOutputSwitcher;
    bool missing = false;
    int checks = 0;

    void switchToVirtualDevice(std::function<void(bool)> done) override { done(true); }
    std::optional<QString> captureDeviceId() const override { return std::nullopt; }
    void restoreDefaultOutput(std::function<void()> done) override;
    void restoreAfterUncleanExit(std::function<void()> done) override;
    void checkDriver() override;
};

// Media over a FakeAudioSwitcher of its own (and no sender or sources). QML:
// FakeMedia, its switcher as `switcher`.
class FakeMedia : public MediaFacade
{
    Q_OBJECT
    Q_PROPERTY(quorvel::test::FakeAudioSwitcher *switcher READ switcher CONSTANT)
public:
    explicit FakeMedia(QObject *parent = nullptr);
    FakeAudioSwitcher *switcher() const { return m_switcher; }

private:
    FakeMedia(FakeAudioSwitcher *switcher, QObject *parent);
    FakeAudioSwitcher *m_switcher;
};

// Where screenshots go: the folder in QUORVEL_ARTIFACT_DIR. QML singleton
// TestArtifacts.
class TestArtifacts : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The file path for a screenshot name; "" when no folder is set.
    Q_INVOKABLE QString screenshotPath(const QString &name) const;
};

} // namespace quorvel::test
