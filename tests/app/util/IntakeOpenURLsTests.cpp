#include "app/IntakeRecordingEngine.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"

#include "ZRCoreUI/ZRMessageCenter.h"
#include "ui/util/ZROpenURLsController.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {
QUrl link(const char* text) { return QUrl(QString::fromUtf8(text)); }

const QString playlistQuestion = QStringLiteral("Would you like to add these links as a playlist or individually?");
const QString nameQuestion = QStringLiteral("Please enter playlist name:");

class IntakeOpenURLs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRMessageCenter::shared().setSeveralUpdatesBehind(false);
        mainWindow.show();
    }

    void type(const QString& text)
    {
        controller.runOpenPanel();
        controller.textView()->setPlainText(text);
    }

    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    QWidget mainWindow;
    ZROpenURLsController controller { &mainWindow };
};
} // namespace

TEST_F(IntakeOpenURLs, OnlyTwoOrMoreLinesThatAreAllLinksOfferAPlaylist)
{
    const struct {
        const char* text;
        bool offersPlaylist;
    } cases[] = {
        { "https://a.example/1\nhttps://a.example/2", true },
        { "https://a.example/1\r\n\r\nhttps://a.example/2\n", true },
        { "httpfoo\nhttps://a.example/2", true }, // parses, so it counts
        { "https://a.example/1", false },
        { "https://a.example/1\n https://a.example/2", false },
        { "https://a.example/1\nsee https://a.example/2", false },
        { "https://a.example/1\nftp://a.example/2", false },
    };
    for (const auto& entry : cases) {
        ScriptedAlertPresenter& fresh = ScriptedAlertPresenter::install();
        fresh.setDefaultResponse(ZRAlertThirdButtonReturn);
        type(QString::fromUtf8(entry.text));
        controller.open();
        EXPECT_EQ(fresh.askedMessages().contains(playlistQuestion), entry.offersPlaylist) << entry.text;
        // Declining the playlist question leaves the sheet open; the other road closes it.
        EXPECT_EQ(controller.openWindow()->isVisible(), entry.offersPlaylist) << entry.text;
        controller.cancel();
    }
}

TEST_F(IntakeOpenURLs, APlaylistIsIndexedInLineOrderAndQueuedDirectly)
{
    ZRMessageCenter::shared().setSeveralUpdatesBehind(true); // playlists are not gated
    const struct {
        QString name;
        std::optional<QString> expectedTitle;
    } cases[] = { { QStringLiteral("Holiday"), QStringLiteral("Holiday") }, { QString(), std::nullopt } };
    for (const auto& entry : cases) {
        IntakeRecordingEngine& recorder = IntakeRecordingEngine::install();
        ScriptedAlertPresenter& script = ScriptedAlertPresenter::install();
        script.answer(ZRAlertFirstButtonReturn);
        script.answer(ZRAlertFirstButtonReturn, false, entry.name);
        type(QStringLiteral("https://www.example.com/one\nhttps://media.example.com/two.mp4\nhttps://www.example.com/three"));
        controller.open();

        EXPECT_EQ(script.askedMessages(), (QStringList { playlistQuestion, nameQuestion }));
        EXPECT_EQ(script.asked().at(1).alert.buttons, (QStringList { "Continue", "Cancel" }));
        EXPECT_EQ(script.asked().at(1).alert.accessoryTextField, QString());
        ASSERT_EQ(recorder.events, QStringList { QStringLiteral("addDownloaders") });
        const QList<ZRDownloader*> added = recorder.addedBatches.constFirst();
        ASSERT_EQ(added.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const auto information = added.at(i)->metadata().playlistInformation;
            ASSERT_TRUE(information.has_value());
            EXPECT_EQ(information->index, i + 1);
            EXPECT_EQ(information->count, 3);
            EXPECT_EQ(information->title, entry.expectedTitle);
        }
        EXPECT_EQ(added.at(1)->url(), link("https://media.example.com/two.mp4"));
        EXPECT_FALSE(controller.openWindow()->isVisible());
    }
}

TEST_F(IntakeOpenURLs, IndividuallyGoesThroughTheGateAndClosesTheSheet)
{
    alerts.answer(ZRAlertSecondButtonReturn);
    type(QStringLiteral("https://a.example/1\nhttps://a.example/2"));
    controller.open();
    const QList<QUrl> expected { link("https://a.example/1"), link("https://a.example/2") };
    EXPECT_EQ(engine.processedLinks(), QList<QList<QUrl>> { expected });
    EXPECT_FALSE(controller.openWindow()->isVisible());
}

TEST_F(IntakeOpenURLs, CancellingEitherQuestionKeepsTheSheetAndItsText)
{
    const QString text = QStringLiteral("https://a.example/1\nhttps://a.example/2");
    for (const QList<int>& answers : { QList<int> { ZRAlertThirdButtonReturn }, QList<int> { ZRAlertFirstButtonReturn, ZRAlertSecondButtonReturn } }) {
        for (int answer : answers)
            alerts.answer(answer);
        type(text);
        controller.open();
        EXPECT_TRUE(controller.openWindow()->isVisible());
        EXPECT_EQ(controller.textView()->toPlainText(), text);
    }
    EXPECT_TRUE(engine.events.isEmpty());
}

TEST_F(IntakeOpenURLs, TextWithoutLinksSaysSoAndStaysOpen)
{
    type(QStringLiteral("nothing to see\nhere"));
    controller.open();
    ASSERT_EQ(alerts.askedMessages(), QStringList { QStringLiteral("No URLs found!") });
    EXPECT_EQ(alerts.lastAlert().buttons, QStringList { QStringLiteral("OK") });
    EXPECT_TRUE(controller.openWindow()->isVisible());
    EXPECT_TRUE(engine.events.isEmpty());
}

TEST_F(IntakeOpenURLs, MixedTextIsSearchedForLinks)
{
    type(QStringLiteral("first https://a.example/1, then https://a.example/1"));
    controller.open();
    EXPECT_TRUE(alerts.asked().isEmpty());
    const QList<QUrl> expected { link("https://a.example/1"), link("https://a.example/1") };
    EXPECT_EQ(engine.processedLinks(), QList<QList<QUrl>> { expected });
    EXPECT_FALSE(controller.openWindow()->isVisible());
}

TEST_F(IntakeOpenURLs, ImportFromFileClosesTheSheetFirst)
{
    bool sheetOpenWhenAsked = true;
    controller.setImportFromFileHandler([&] { sheetOpenWhenAsked = controller.openWindow()->isVisible(); });
    controller.runOpenPanel();
    controller.importFromFile();
    EXPECT_FALSE(sheetOpenWhenAsked);
}
