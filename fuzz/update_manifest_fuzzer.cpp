// libFuzzer target for the update manifest's body: it gives two version texts
// or a reason, and comparing those texts with the app's version gives a
// result or a reason, never a crash.
#include "app/update/update_check.h"
#include "fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);
    // The first byte picks the character set the server announced.
    const QByteArray charset = size > 0 && data[0] % 2 ? QByteArray("ISO-8859-1") : QByteArray();
    // The second lowest bit the platform whose versions are read.
    const QString platform = size > 0 && data[0] & 2 ? QStringLiteral("windows") : QStringLiteral("linux");
    const auto manifest = parseUpdateManifest(body, charset, platform);
    if (const auto *error = std::get_if<UpdateCheckError>(&manifest)) {
        fuzz::check(!error->text.isEmpty(), "a failure has a reason");
        return 0;
    }
    const auto &versions = std::get<UpdateManifest>(manifest);
    fuzz::check(body.size() <= kMaxManifestBytes, "an oversized body is refused");
    const auto result = compareVersion(QStringLiteral("2.1.0-rc1"), versions.targetVersion,
                                       versions.minSupportedVersion);
    if (const auto *value = std::get_if<CompareVersionResult>(&result))
        fuzz::check(*value != CompareVersionResult::noNetwork, "the comparison never answers noNetwork");
    return 0;
}
