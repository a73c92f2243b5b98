// Replays a fuzz target's seed corpus (and the saved inputs that once broke
// it) through the target's entry point, so the normal build keeps them
// passing. One binary per target: QUORVEL_FUZZ_CORPUS names the corpus.
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(FuzzCorpus, ReplaysEveryInput)
{
    const QDir dir(quorvel::test::sourcePath(QStringLiteral("fuzz/corpus/" QUORVEL_FUZZ_CORPUS)));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), QUORVEL_FUZZ_CORPUS_MIN) << "fuzz/corpus/" QUORVEL_FUZZ_CORPUS;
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
