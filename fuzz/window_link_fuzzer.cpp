// libFuzzer target for the secondary windows' two inputs: a line on the
// local window link, and the "multi_window <id> <json>" command line a child
// is started with.
#include "app/startup.h"
#include "fuzz_support.h"
#include "media/plugins/window_link.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QString why;
    const auto message = parseWindowLinkMessage(bytes, &why);
    fuzz::check(message.has_value() == why.isEmpty(), "a line is read or refused with a reason");
    if (message) {
        fuzz::check(bytes.size() <= kMaxWindowLinkLineBytes, "no overlong line is read");
        // What is read is written back the same way.
        const QByteArray line = windowLinkLine(*message);
        fuzz::check(line.endsWith('\n'), "a written line ends with a newline");
        fuzz::check(parseWindowLinkMessage(line.chopped(1)) == message, "a written line reads back");
        if (message->kind == WindowLinkMessage::Kind::Hello)
            fuzz::check(message->windowId >= 1 && !message->token.isEmpty(), "a hello has an id and a token");
    }

    // The same bytes as the window id and as the window's JSON arguments.
    const QString text = fuzz::textOf(data, size);
    for (const QStringList &arguments : {QStringList{"multi_window", text, "{}"}, QStringList{"multi_window", "1", text}}) {
        const WindowArguments parsed = parseWindowArguments(arguments);
        fuzz::check(parsed.kind != WindowArguments::Kind::MainWindow, "a multi_window line is never the main window");
        fuzz::check((parsed.kind == WindowArguments::Kind::Malformed) == !parsed.error.isEmpty(),
                    "a malformed line says why");
    }
    return 0;
}
