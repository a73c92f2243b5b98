#pragma once
// The one running program of the whole-program tests, started on first use:
// this process moves into the sender's network namespace (scripts/netns:
// sender 10.77.0.1, receiver 10.77.0.2, no other route), gets a private
// PulseAudio server, and then starts the program as its main() does. The
// tests share it, as a person shares one running program between tasks.

#include "app_driver.h"
#include "netns_fixture.h"

#include <QObject>
#include <QString>

#include <memory>

namespace quorvel::test {

class WholeApp
{
public:
    // The running program, or null with the reason in skipReason() (this
    // machine cannot run it) or failure() (it did not start as it should).
    static WholeApp *get();
    static QString skipReason();
    static QString failure();
    static void setHome(const QString &home);
    static void shutDown();

    ~WholeApp();

    AppDriver &driver() { return m_driver; }
    NetnsPair &net() { return m_net; }
    QString pulseServer() const { return m_pulseServer; }

    // An app-wide object of the QML module, as the pages see it.
    QObject *singleton(const QString &name) const;
    // Ends whatever a test left open and waits for the main page.
    bool backToMainPage();

private:
    WholeApp() = default;
    void setUp();
    QString start();

    NetnsPair m_net;
    QString m_pulseDir;
    QString m_pulseServer;
    AppDriver m_driver;
};

} // namespace quorvel::test
