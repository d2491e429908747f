/*
 * Exercises the extractor debugger window: how it restores its last link and source, how it moves
 * them from older preference keys to a state file, and what a test run shows. The fixture clears
 * the file and both keys around each test and installs a scripted alert presenter, so that
 * questions are recorded. The tests prepare stored state, construct the window, which loads that
 * state, and then read its fields or the file.
 */
#include "ScriptedAlertPresenter.h"

#include "ZRCore/ZRPreferences.h"
#include "ui/debug/ZRDownloaderDebuggerWindowController.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
using Debugger = ZRDownloaderDebuggerWindowController;

class ExtractorDebugger : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = &ScriptedAlertPresenter::install();
        // The file and the preference keys outlast a single test, and the window reads them when
        // constructed, so each test has to start without them.
        QFile::remove(Debugger::stateFilePath());
        store().remove(Debugger::lastURLKey);
        store().remove(Debugger::lastSourceKey);
    }
    // The same clearing afterwards keeps this state from reaching tests that follow.
    void TearDown() override { SetUp(); }
    static ZRPreferences& store() { return ZRPreferences::shared(); }
    // Reads the file anew on each call. It gives nothing when the file cannot be opened or its
    // content does not decode, so tests assert on it before looking inside.
    static std::optional<Debugger::LastSource> saved()
    {
        QFile file(Debugger::stateFilePath());
        return file.open(QIODevice::ReadOnly) ? Debugger::LastSource::decode(file.readAll()) : std::nullopt;
    }
    static void writeSaved(const QByteArray& json)
    {
        QFile file(Debugger::stateFilePath());
        file.open(QIODevice::WriteOnly);
        file.write(json);
    }
    ScriptedAlertPresenter* alerts = nullptr;
};
} // namespace

TEST(ExtractorDebuggerSegments, TheLastTwoSegmentsStandForTheFormatsInTheOtherOrder)
{
    // Segments 0 and 1 match their format values, while 2 gives format 3 and 3 gives format 2.
    // Casting a segment index straight to a format would therefore swap the last two.
    EXPECT_EQ(int(Debugger::formatForSegment(0)), 0);
    EXPECT_EQ(int(Debugger::formatForSegment(1)), 1);
    EXPECT_EQ(int(Debugger::formatForSegment(2)), 3);
    EXPECT_EQ(int(Debugger::formatForSegment(3)), 2);
}

TEST_F(ExtractorDebugger, TheFileHoldsURLAndSourceAndAnythingLessReadsAsNothing)
{
    const struct {
        const char* json;
        bool readable;
    } cases[] = {
        { R"({"url":"https://127.0.0.1/a","source":"<html/>"})", true },
        { R"({"url":"https://127.0.0.1/a"})", false },
        { R"({"url":1,"source":"x"})", false },
        { "not json", false },
    };
    for (const auto& testCase : cases) {
        // Must come before the window is made, as the file is read during construction.
        writeSaved(testCase.json);
        Debugger debugger;
        // The link field shows whether the file was accepted: a missing source, a number in place
        // of the link or plain text must leave it empty.
        EXPECT_EQ(debugger.urlField()->text().isEmpty(), !testCase.readable) << testCase.json;
    }
    EXPECT_FALSE(QFile::exists(QDir(QFileInfo(Debugger::stateFilePath()).path()).filePath(QStringLiteral("debugger.json"))));
}

TEST_F(ExtractorDebugger, OlderKeysWinOverTheFileOnceAndThenAreGone)
{
    writeSaved(Debugger::LastSource { QStringLiteral("https://127.0.0.1/file"), QStringLiteral("from file") }.encode());
    // Only the source key is set. The older keys are taken as a pair, so the missing link empties
    // the field instead of letting the file's link through.
    store().setString(Debugger::lastSourceKey, QStringLiteral("<html>legacy</html>"));
    {
        Debugger debugger;
        EXPECT_EQ(debugger.urlField()->text(), QString()) << "no older link key empties the field";
        EXPECT_EQ(debugger.sourceView()->toPlainText(), QStringLiteral("<html>legacy</html>"));
        EXPECT_FALSE(store().contains(Debugger::lastSourceKey));
    }
    // The older source has replaced the file's content by now, so a second window finds it there
    // although the key is gone.
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->source, QStringLiteral("<html>legacy</html>"));
    Debugger later;
    EXPECT_EQ(later.sourceView()->toPlainText(), QStringLiteral("<html>legacy</html>"));
}

TEST_F(ExtractorDebugger, OlderKeysStayWhenTheFileCannotBeWritten)
{
    // A folder at the file's path makes opening it for writing fail.
    QDir().mkpath(Debugger::stateFilePath());
    store().setString(Debugger::lastURLKey, QStringLiteral("https://127.0.0.1/kept"));
    store().setString(Debugger::lastSourceKey, QStringLiteral("kept"));
    Debugger debugger;
    // The key may go only after a successful save; dropping it here would lose the one remaining
    // copy.
    EXPECT_EQ(store().string(Debugger::lastURLKey), QStringLiteral("https://127.0.0.1/kept"));
    EXPECT_EQ(alerts->askedMessages(), QStringList { "The last source could not be saved." });
    // Removing a file does not remove a folder, so the fixture's clearing would leave this one
    // behind for later tests.
    QDir(Debugger::stateFilePath()).removeRecursively();
}

TEST_F(ExtractorDebugger, TestingSavesFirstThenShakesForALinkNoExtractorTakes)
{
    Debugger debugger;
    QSignalSpy shook(&debugger, &Debugger::urlFieldShook);
    debugger.urlField()->setText(QStringLiteral("not a link"));
    debugger.sourceView()->setPlainText(QStringLiteral("<video src=x.mp4>"));
    debugger.debug();
    EXPECT_EQ(shook.size(), 1);
    // The input is saved although the link is then refused, so what was typed is still there the
    // next time.
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->url, QStringLiteral("not a link"));
    EXPECT_TRUE(debugger.findingsView()->toPlainText().isEmpty());
}

TEST_F(ExtractorDebugger, TestsThePastedSourceWithTheChosenKind)
{
    Debugger debugger;
    QSignalSpy shook(&debugger, &Debugger::urlFieldShook);
    debugger.urlField()->setText(QStringLiteral("https://127.0.0.1/watch"));
    debugger.sourceView()->setPlainText(QStringLiteral(
        "<html><head><title>Clip page</title></head><body><video src=\"/media/clip.mp4\" width=\"640\" height=\"360\"></video></body></html>"));
    debugger.debug();
    EXPECT_EQ(shook.size(), 0);
    const QString findings = debugger.findingsView()->toPlainText();
    // The page names only the path /media/clip.mp4; the full address shows that it was resolved
    // against the link in the field.
    EXPECT_TRUE(findings.contains(QStringLiteral("https://127.0.0.1/media/clip.mp4"))) << findings.toStdString();

    debugger.sourceView()->setPlainText(QStringLiteral(
        R"({"@context":"https://schema.org","@type":"VideoObject","name":"From JSON","contentUrl":"https://127.0.0.1/json.mp4"})"));
    // Switches from the default kind to segment 1 before testing again, since the pasted text is
    // now JSON and no longer a page.
    debugger.sourceTypeSegments()->button(1)->click();
    debugger.debug();
    EXPECT_TRUE(debugger.findingsView()->toPlainText().contains(QStringLiteral("https://127.0.0.1/json.mp4")))
        << debugger.findingsView()->toPlainText().toStdString();
}
