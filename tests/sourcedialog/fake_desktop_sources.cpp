#include "fake_desktop_sources.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QQmlEngine>
#include <QTimer>

namespace quorvel::test {

std::optional<QList<DesktopSource>> ScriptedSourceList::enumerate(QString *)
{
    ++enumerations;
    return sources;
}

QImage ScriptedSourceList::grabThumbnail(const DesktopSource &source, QSize maxSize)
{
    QImage image(maxSize.boundedTo(QSize(320, 180)), QImage::Format_RGB32);
    const int hue = int(qHash(source.id) % 360);
    image.fill(QColor::fromHsv(hue, source.isScreen() ? 90 : 160, 230));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawRect(image.rect().adjusted(8, 8, -9, -9));
    return image;
}

FakeDesktopSources::FakeDesktopSources(QObject *parent)
    : FakeDesktopSources(new ScriptedSourceList, parent)
{
}

FakeDesktopSources::FakeDesktopSources(ScriptedSourceList *list, QObject *parent)
    : DesktopSourceModel(std::unique_ptr<DesktopSourceList>(list), parent), m_list(list)
{
}

void FakeDesktopSources::addSource(const QString &id, const QString &name, int kind, bool announce)
{
    DesktopSource source;
    source.id = id;
    source.name = name;
    source.kind = SourceKind(kind);
    m_list->sources.append(source);
    if (announce)
        Q_EMIT m_list->changed();
}

void FakeDesktopSources::removeSource(const QString &id, bool announce)
{
    m_list->sources.removeIf([&](const DesktopSource &source) { return source.id == id; });
    if (announce)
        Q_EMIT m_list->changed();
}

void FakeDesktopSources::renameSource(const QString &id, const QString &name)
{
    for (DesktopSource &source : m_list->sources) {
        if (source.id == id)
            source.name = name;
    }
    Q_EMIT m_list->changed();
}

void FakeDesktopSources::componentComplete()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    const QString id = QString::fromLatin1(DesktopSourceImageProvider::kProviderId);
    engine->removeImageProvider(id);
    engine->addImageProvider(id, new DesktopSourceImageProvider(thumbnails()));
}

void FakeAudioSwitcher::restoreDefaultOutput(std::function<void()> done)
{
    if (done)
        done();
}

void FakeAudioSwitcher::restoreAfterUncleanExit(std::function<void()> done)
{
    if (done)
        done();
}

void FakeAudioSwitcher::checkDriver()
{
    ++checks;
    QTimer::singleShot(10, this, [this] {
        setDriverMissing(missing);
        Q_EMIT driverChecked(missing);
    });
}

FakeMedia::FakeMedia(QObject *parent) : FakeMedia(new FakeAudioSwitcher, parent) {}

FakeMedia::FakeMedia(FakeAudioSwitcher *switcher, QObject *parent)
    : MediaFacade(Parts{nullptr, switcher, nullptr, {}}, parent), m_switcher(switcher)
{
    switcher->setParent(this);
}

QString TestArtifacts::screenshotPath(const QString &name) const
{
    const QString folder = qEnvironmentVariable("QUORVEL_ARTIFACT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace quorvel::test

namespace {
void registerSourceDialogFakes()
{
    using namespace quorvel::test;
    qmlRegisterType<FakeDesktopSources>("QuorvelTest", 1, 0, "FakeDesktopSources");
    qmlRegisterType<FakeAudioSwitcher>("QuorvelTest", 1, 0, "FakeAudioSwitcher");
    qmlRegisterType<FakeMedia>("QuorvelTest", 1, 0, "FakeMedia");
    qmlRegisterSingletonType<TestArtifacts>("QuorvelTest", 1, 0, "TestArtifacts",
                                            [](QQmlEngine *, QJSEngine *) { return new TestArtifacts; });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerSourceDialogFakes)
