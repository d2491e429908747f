#include "app/DelegateTest.h"
#include "app/IntakeRecordingEngine.h"

#include "RecordingWorkspace.h"
#include "TestEnvironment.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
using Option = ZRDownloader::PostProcessingOption;

class IntentsCommandLine : public DelegateTest {
protected:
    void SetUp() override
    {
        DelegateTest::SetUp();
        RecordingWorkspace::install();
        ClipDownloader::registerClass();
        engine = &IntakeRecordingEngine::install();
        makeDelegate();
        workingDirectory = TestEnvironment::current().root() + QStringLiteral("/caller");
        QDir().mkpath(workingDirectory + QStringLiteral("/videos"));
        QFile file(workingDirectory + QStringLiteral("/download"));
        file.open(QIODevice::WriteOnly);
    }

    bool nothingQueued() const
    {
        return engine->addedBatches.isEmpty() && engine->processCalls.isEmpty();
    }

    IntakeRecordingEngine* engine = nullptr;
    QString workingDirectory;
};

TEST_F(IntentsCommandLine, DownloadQueuesTheLinksWithTheOptions)
{
    ZRLogCapture log;
    delegate->openArguments({ "download", "http://me:secret@127.0.0.1:9/a.clip", "--postprocessing", "4", "--destination",
                                "videos", "http://127.0.0.1:9/page" },
        workingDirectory);

    const QUrl folder = QUrl::fromLocalFile(workingDirectory + QStringLiteral("/videos"));
    ASSERT_EQ(engine->addedURLs().size(), 1);
    const ZRDownloader* added = engine->addedBatches[0][0];
    EXPECT_EQ(added->postprocessingOption(), Option::Vantile);
    EXPECT_EQ(added->customDestinationFolderURL(), folder) << "relative to the caller's folder";
    ASSERT_EQ(engine->processCalls.size(), 1) << "the verb and its operands are not opened as files";
    EXPECT_EQ(engine->processCalls[0].links, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/page")) });
    EXPECT_EQ(engine->processCalls[0].destination, folder);

    EXPECT_TRUE(log.contains(QStringLiteral("Received intent: ZRDownloadURLsIntent(")));
    EXPECT_TRUE(log.contains(QStringLiteral("Intent answered with code 3")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret"))) << log.lines().join('\n').toStdString();
}

TEST_F(IntentsCommandLine, DownloadTextJoinsItsOperandsIntoOneText)
{
    ZRLogCapture log;
    delegate->openArguments({ "download-text", "see", "http://127.0.0.1:9/a.clip", "and", "http://127.0.0.1:9/b.clip" }, workingDirectory);
    EXPECT_EQ(engine->addedURLs(),
        (QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/a.clip")), QUrl(QStringLiteral("http://127.0.0.1:9/b.clip")) }));
    EXPECT_EQ(engine->addedBatches[0][0]->postprocessingOption(), Option::AsSetInSettings) << "0 when not given";
    EXPECT_EQ(engine->addedBatches[0][0]->customDestinationFolderURL(), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Intent answered with code 4")));
}

TEST_F(IntentsCommandLine, BadOptionsAreRefusedAndQueueNothing)
{
    struct Case {
        QStringList arguments;
        const char* logged;
    };
    const QList<Case> cases {
        { { "download", "--postprocessing", "6", "http://127.0.0.1:9/a.clip" }, "from 0 to 5, not \"6\"" },
        { { "download", "--postprocessing", "two", "http://127.0.0.1:9/a.clip" }, "from 0 to 5, not \"two\"" },
        { { "download-text", "http://127.0.0.1:9/a.clip", "--postprocessing" }, "--postprocessing needs a value" },
        { { "download", "--destination", "missing", "http://127.0.0.1:9/a.clip" }, "\"missing\" is not an existing folder" },
        { { "download", "--destination", "download", "http://127.0.0.1:9/a.clip" }, "\"download\" is not an existing folder" },
        { { "download-text", "--destination", "", "http://127.0.0.1:9/a.clip" }, "\"\" is not an existing folder" },
    };
    for (const Case& testCase : cases) {
        ZRLogCapture log;
        delegate->openArguments(testCase.arguments, workingDirectory);
        const std::string label = testCase.arguments.join(' ').toStdString();
        EXPECT_TRUE(nothingQueued()) << label;
        EXPECT_TRUE(log.contains(QString::fromUtf8(testCase.logged))) << label << "\n" << log.lines().join('\n').toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Received intent"))) << label;
    }
}

// Only the first argument can be the verb; elsewhere it is the file of that name.
TEST_F(IntentsCommandLine, TheVerbCountsOnlyFirst)
{
    ZRLogCapture log;
    delegate->openArguments({ "download" }, workingDirectory);
    EXPECT_TRUE(log.contains(QStringLiteral("Intent answered with code 5"))) << "no links";
    EXPECT_TRUE(nothingQueued());

    delegate->openArguments({ "videos", "download" }, workingDirectory);
    EXPECT_TRUE(engine->addedBatches.isEmpty());
    // Both arrive in one batch, as every link of one command line does.
    ASSERT_EQ(engine->processCalls.size(), 1);
    EXPECT_EQ(engine->processCalls.last().links, (QList<QUrl> { QUrl::fromLocalFile(workingDirectory + QStringLiteral("/videos")),
                                                     QUrl::fromLocalFile(workingDirectory + QStringLiteral("/download")) }));
    EXPECT_EQ(engine->processCalls.last().postprocessing, Option::AsSetInSettings) << "opened as a file, not as an intent";
}

TEST_F(IntentsCommandLine, OperandsThatAreNotLinksAreLeftOut)
{
    ZRLogCapture log;
    delegate->openArguments({ "download", "videos", "http://127.0.0.1:9/a.clip" }, workingDirectory);
    EXPECT_EQ(engine->addedURLs(), QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/a.clip")) });
    EXPECT_TRUE(log.contains(QStringLiteral("\"videos\" is not a link")));
}
} // namespace
