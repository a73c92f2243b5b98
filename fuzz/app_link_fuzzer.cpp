// libFuzzer target for "quorvel:" app links as the program takes them from its
// arguments and reads their quick-connect part.
#include "app/app_link.h"
#include "fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = fuzz::textOf(data, size);
    const auto taken = appLinkFromArguments({QStringLiteral("quorvel-sender"), link});
    fuzz::check(!taken || *taken == link, "the link is taken as it came");
    QString why;
    const auto parsed = parseQuickConnect(QUrl(link), &why);
    fuzz::check(parsed.has_value() == why.isEmpty(), "a link is read or ignored with a reason");
    if (parsed)
        fuzz::check(!parsed->displayCode.contains(u'@') && !parsed->password.contains(u'@'),
                    "the parts hold no separator");
    return 0;
}
