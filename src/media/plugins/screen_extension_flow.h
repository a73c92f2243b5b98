#pragma once
// Makes the screen that "Screen extension" shares: starts a virtual display
// as large as the primary display, waits for the plug-in to report it
// started, waits for the new screen to show up among the screens the capture
// lists, switches the desktop to the extended mode and hands the new screen
// on. The source dialog runs it when Share is pressed on its Screen
// extension tab (Media.screenExtension).
//
// Only a screen that was not listed before the start is ever handed on:
// when no new screen shows up (a refused start, an error event, a start that
// never reports, an unreadable primary display or screen list), the flow
// ends without a screen, stops the virtual display and the dialog stays open,
// so nobody shares a physical screen they did not pick.

#include "common/desktop_source.h"
#include "media/source_dialog_facades.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class DisplayModeSwitcher;
class VirtualDisplay;

struct PrimaryDisplayInfo {
    QSizeF logicalSize;
    // None when the platform gives no scale factor (taken as 1).
    std::optional<double> scaleFactor;
};

class ScreenExtensionFlow : public ScreenExtensionFacade
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program's flow is Media.screenExtension")
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    struct Timing {
        // The started event is awaited this long after the plug-in said yes;
        // the plug-in's answer to the start itself is awaited as long.
        int startedTimeoutMs = 5000;
        int pollIntervalMs = 333;
        int detectWindowMs = 3000;
    };
    using ListScreens = std::function<std::optional<QList<DesktopSource>>(QString *error)>;
    using ReadPrimaryDisplay = std::function<std::optional<PrimaryDisplayInfo>(QString *error)>;

    struct Parts {
        VirtualDisplay *display = nullptr;
        DisplayModeSwitcher *switcher = nullptr;
        ReadPrimaryDisplay primaryDisplay;
        ListScreens listScreens;
        Timing timing;
    };

    explicit ScreenExtensionFlow(Parts parts, QObject *parent = nullptr);
    ~ScreenExtensionFlow() override;

    // The virtual display's size in physical pixels: the logical size times
    // the scale factor, each rounded to the nearest whole number, halves away
    // from zero (1365 x 1.5 = 2047.5 gives 2048).
    static QSize pixelSize(const PrimaryDisplayInfo &display);

    bool running() const { return m_running; }
    Timing &timing() { return m_parts.timing; }

    // Share on the Screen extension tab: ends with finished(); a call while
    // a run is on its way does nothing.
    void start() override;
    // Stops the virtual display (nothing when the plug-in was never
    // initialized).
    void stop() override;

    // The steps of a run. startVirtualDisplay: done(true) once the plug-in
    // reported the start; a second call replaces the first one's event
    // subscriptions. waitForVirtualDisplay: polls the screens until there are
    // more than countBefore or the detection window has passed.
    void startVirtualDisplay(std::function<void(bool)> done);
    void waitForVirtualDisplay(int countBefore, std::function<void()> done);

Q_SIGNALS:
    void runningChanged();

private:
    struct Attempt;
    void cancelSubscriptions();
    void poll(std::shared_ptr<QElapsedTimer> clock, int countBefore, std::function<void()> done);
    void finish(bool started, const DesktopSource &screen);
    void afterStart(const QStringList &screensBefore);

    Parts m_parts;
    QMetaObject::Connection m_startedSubscription;
    QMetaObject::Connection m_errorSubscription;
    std::shared_ptr<Attempt> m_attempt;
    bool m_running = false;
};

} // namespace quorvel
