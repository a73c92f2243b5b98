// Replays the frame fuzzer's seed corpus (and any saved crash inputs) through
// the fuzz entry point, so a normal build keeps them passing.
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(ChannelFuzzCorpus, ReplaysEveryInput)
{
    const QDir dir(quorvel::test::sourcePath(QStringLiteral("fuzz/corpus/channel_frame")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 26);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                         static_cast<size_t>(bytes.size())),
                  0);
    }
}
