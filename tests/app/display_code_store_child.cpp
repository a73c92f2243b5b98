// Helper process for the store's crash test: opens the store in the folder given
// as argument 1, then runs one change named by argument 2 ("remove CODE",
// "remember CODE") and stops inside its transaction, printing "inside" and
// waiting to be killed.
#include "base/display_code_store.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    quorvel::DisplayCodeStore store(nullptr);
    if (!store.openDatabase(args[1]))
        return 3;
    store.setInsideChangeHook([] {
        std::puts("inside");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    });
    const bool ok = args[2] == u"remove" ? store.remove(args[3]) : store.remember(args[3]);
    return ok ? 0 : 4;
}
