// libFuzzer target for the crash-report address (DSN) as a deployment's
// configuration file gives it.
#include "fuzz_support.h"
#include "telemetry/crash_report_dsn.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::textOf(data, size);
    QString why;
    const auto dsn = parseCrashReportDsn(text, &why);
    // Both directions count: a refusal that leaves the reason empty stops the run, and so does a
    // DSN returned with a reason set.
    fuzz::check(dsn.has_value() == why.isEmpty(), "a DSN is read or refused with a reason");
    if (dsn) {
        // Counts UTF-16 units of the decoded text, not input bytes, so multi-byte input may be
        // longer than the limit in bytes and still pass.
        fuzz::check(text.size() <= kMaxDsnLength, "a long DSN is refused");
        fuzz::check(dsn->envelopeUrl.isValid() && !dsn->envelopeUrl.host().isEmpty(), "reports go to a host");
        fuzz::check(dsn->envelopeUrl.path().endsWith(QStringLiteral("/envelope/")), "reports go to the envelope path");
        fuzz::check(!dsn->envelopeUrl.hasQuery() && dsn->envelopeUrl.userInfo().isEmpty(),
                    "the report address carries no key");
        fuzz::check(!dsn->publicKey.isEmpty() && dsn->publicKey.size() <= 64, "the key is bounded");
    }
    return 0;
}
