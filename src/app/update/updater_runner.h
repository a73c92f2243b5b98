#pragma once
// Runs the vendor's updater: a program given by its absolute path with an
// argument list, never through a shell and never searched for on PATH.
// ProcessUpdaterRunner is the real one; tests hand in their own to answer
// exit codes a process here cannot return.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

struct UpdaterRunResult {
    // The exit code, or nullopt when the program could not be run or crashed.
    std::optional<qint64> exitCode;
    QString error;
};

class UpdaterRunner
{
public:
    virtual ~UpdaterRunner() = default;
    virtual bool exists(const QString &program) const = 0;
    // Runs the program and answers when it has ended.
    virtual void run(const QString &program, const QStringList &arguments,
                     std::function<void(UpdaterRunResult)> done) = 0;
    // Starts the program without waiting for it; the error when it cannot.
    virtual std::optional<QString> startDetached(const QString &program, const QStringList &arguments) = 0;
};

class ProcessUpdaterRunner : public QObject, public UpdaterRunner
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool exists(const QString &program) const override;
    void run(const QString &program, const QStringList &arguments,
             std::function<void(UpdaterRunResult)> done) override;
    std::optional<QString> startDetached(const QString &program, const QStringList &arguments) override;
};

} // namespace quorvel
