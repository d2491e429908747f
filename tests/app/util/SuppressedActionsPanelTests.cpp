// The "While Away" panel: when it opens by itself, what its rows do, and a picture of it under
// the build's test-output folder.
#include "app/DelegateTestDoubles.h"
#include "app/IntakeRecordingEngine.h"
#include "TestEnvironment.h"

#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"
#include "ui/util/SuppressedActionsPanelController.h"
#include "ui/util/SuppressedActionsView.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Type = SuppressedAction::ActionType;

QString freshLogPath()
{
    static int counter = 0;
    return TestEnvironment::current().root() + QStringLiteral("/while-away-%1/suppressed-actions.json").arg(++counter);
}

SuppressedAction action(const QString& url, Type type) { return { QUrl(url), type }; }

// Runs delayed work when the test says so and records how long it was to wait.
struct DeferredWork {
    QList<double> delays;
    QList<std::function<void()>> pending;
    void runAll()
    {
        const auto work = std::exchange(pending, {});
        for (const auto& item : work)
            item();
    }
};

struct RecordedRowActions {
    QList<QUrl> logIns, guidedExtractions, supportRequests;
    QStringList others;
    SuppressedActionsView::RowActions actions()
    {
        SuppressedActionsView::RowActions actions = SuppressedActionsView::RowActions::standard();
        actions.logIn = [this](const QUrl& url) { logIns.append(url); };
        actions.openInUserGuidedExtraction = [this](const QUrl& url) { guidedExtractions.append(url); };
        actions.requestSupport = [this](const QUrl& url) { supportRequests.append(url); };
        actions.explainQueueReset = [this] { others.append(QStringLiteral("queue reset help")); };
        actions.askForRating = [this] { others.append(QStringLiteral("rating")); };
        return actions;
    }
};

class WhileAwayPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearPreferences();
        qunsetenv("TROVIK_SYSTEM_VERSION");
        log = std::make_unique<SuppressedActionsLogManager>(freshLogPath());
    }
    void TearDown() override
    {
        controller.reset();
        qunsetenv("TROVIK_SYSTEM_VERSION");
    }

    void makeController(bool applicationInFront)
    {
        SuppressedActionsPanelController::Hooks hooks;
        hooks.isApplicationActive = [applicationInFront] { return applicationInFront; };
        hooks.after = [this](double seconds, const QObject*, std::function<void()> work) {
            deferred.delays.append(seconds);
            deferred.pending.append(std::move(work));
        };
        controller = std::make_unique<SuppressedActionsPanelController>(*log, hooks, rows.actions());
    }

    bool panelVisible() const { return controller->panel() && controller->panel()->isVisible(); }

    std::unique_ptr<SuppressedActionsLogManager> log;
    std::unique_ptr<SuppressedActionsPanelController> controller;
    DeferredWork deferred;
    RecordedRowActions rows;
};

TEST_F(WhileAwayPanel, ShowPolicy)
{
    // The panel follows the log alone: entries from an earlier automated run are shown once
    // automated mode is off too. With another application in front it appears without the focus.
    struct Case {
        bool automatedMode, entriesAtLaunch, applicationInFront;
        bool shownAtLaunch;
    };
    const QList<Case> cases {
        { true, true, true, true },
        { true, true, false, true },
        { true, false, true, false },
        { true, false, false, false },
        { false, true, true, true },
        { false, true, false, true },
        { false, false, true, false },
        { false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "automated " << c.automatedMode << ", entries " << c.entriesAtLaunch << ", in front "
                                        << c.applicationInFront);
        controller.reset();
        deferred = {};
        log = std::make_unique<SuppressedActionsLogManager>(freshLogPath());
        ZREnginePreferences::runInAutomatedMode.set(c.automatedMode);
        if (c.entriesAtLaunch)
            log->append(action(QStringLiteral("https://www.example.com/a"), Type::UnsupportedLink));
        makeController(c.applicationInFront);

        controller->setUp();
        EXPECT_FALSE(panelVisible()) << "nothing opens before the delay";
        EXPECT_EQ(deferred.delays, c.shownAtLaunch ? QList { 0.5 } : QList<double> {});
        deferred.runAll();
        EXPECT_EQ(panelVisible(), c.shownAtLaunch);
        if (c.shownAtLaunch) {
            EXPECT_EQ(controller->panel()->testAttribute(Qt::WA_ShowWithoutActivating), !c.applicationInFront);
            controller->panel()->close();
        }

        // The first change opens it (again) once; after it is closed, later changes leave it closed.
        log->append(action(QStringLiteral("https://www.example.com/b"), Type::Login));
        EXPECT_TRUE(panelVisible());
        EXPECT_EQ(controller->panel()->testAttribute(Qt::WA_ShowWithoutActivating), !c.applicationInFront);
        controller->panel()->close();
        log->append(action(QStringLiteral("https://www.example.com/c"), Type::Login));
        log->remove(0);
        EXPECT_FALSE(panelVisible());
        EXPECT_TRUE(controller->panel()) << "closing hides the one panel, it is not destroyed";
    }
}

TEST_F(WhileAwayPanel, AnOpenPanelIsLeftAsItIsWhenTheLogFirstChanges)
{
    makeController(true);
    controller->setUp();
    controller->show();
    QWidget* panel = controller->panel();
    ASSERT_TRUE(panelVisible());
    log->append(action(QStringLiteral("https://www.example.com/a"), Type::UnsupportedLink));
    EXPECT_TRUE(controller->didShowOnChange());
    EXPECT_EQ(controller->panel(), panel);
    panel->close();
    log->append(action(QStringLiteral("https://www.example.com/b"), Type::UnsupportedLink));
    EXPECT_FALSE(panelVisible()) << "the one opening on change was used up while it was open";
    controller->show();
    EXPECT_TRUE(panelVisible()) << "shown again on request";
    EXPECT_EQ(controller->panel(), panel);
}

TEST_F(WhileAwayPanel, NothingOpensBySystemsTheFloatingPanelIsNotFor)
{
    qputenv("TROVIK_SYSTEM_VERSION", "13.6");
    log->append(action(QStringLiteral("https://www.example.com/a"), Type::UnsupportedLink));
    makeController(true);
    controller->setUp();
    log->append(action(QStringLiteral("https://www.example.com/b"), Type::UnsupportedLink));
    EXPECT_TRUE(deferred.pending.isEmpty());
    EXPECT_FALSE(controller->panel());
    EXPECT_EQ(log->actions().size(), 2) << "the log is still written";
}

TEST_F(WhileAwayPanel, ItsFrameIsKeptUnderItsAutosaveName)
{
    makeController(true);
    controller->show();
    QWidget* panel = controller->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("While Away"));
    EXPECT_EQ(panel->size(), QSize(260, 480));
    panel->setGeometry(QRect(40, 50, 320, 400));
    panel->close();
    const QString key = ZRWindowFrameAutosave::key(QStringLiteral("com.maroveld.trovik.suppressed.actions"));
    EXPECT_TRUE(ZRPreferences::shared().contains(key));

    controller.reset();
    makeController(true);
    controller->show();
    EXPECT_EQ(controller->panel()->geometry(), QRect(40, 50, 320, 400)) << "the next launch's panel opens where it was left";
}

class WhileAwayRows : public WhileAwayPanel {
protected:
    void SetUp() override
    {
        WhileAwayPanel::SetUp();
        ClipDownloader::registerClass();
        engine = &IntakeRecordingEngine::install();
        for (const SuppressedAction& entry : entries)
            log->append(entry);
        view = std::make_unique<SuppressedActionsView>(*log, rows.actions());
    }
    void TearDown() override
    {
        view.reset();
        WhileAwayPanel::TearDown();
    }

    QList<QWidget*> rowWidgets() const
    {
        auto* list = view->findChild<QListWidget*>(QStringLiteral("suppressedActions"));
        QList<QWidget*> widgets;
        for (int row = 0; row < list->count(); ++row)
            widgets.append(list->itemWidget(list->item(row)));
        return widgets;
    }
    void press(int row, const char* button)
    {
        rowWidgets().at(row)->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
        QCoreApplication::processEvents();
    }

    const QList<SuppressedAction> entries {
        action(QStringLiteral("http://127.0.0.1:9/video.clip"), Type::DuplicateDownload),
        action(QStringLiteral("http://127.0.0.1:9/page"), Type::DuplicateDownload),
        action(QStringLiteral("https://members.example.com/"), Type::Login),
        action(QStringLiteral("https://www.example.com/odd"), Type::UnsupportedLink),
        action(QStringLiteral("https://www.example.com/odd"), Type::UnsupportedLink),
        action(QString(), Type::QueueReset),
        action(QString(), Type::RatingPrompt),
        action(QStringLiteral("https://www.example.com/failed"), Type::SupportHint),
    };
    IntakeRecordingEngine* engine = nullptr;
    std::unique_ptr<SuppressedActionsView> view;
};

TEST_F(WhileAwayRows, EachRowsActionLeavesItsEntryInTheLog)
{
    ASSERT_EQ(rowWidgets().size(), entries.size());
    EXPECT_EQ(rowWidgets()[2]->findChild<QLabel*>(QStringLiteral("url"))->text(), QStringLiteral("https://members.example.com/"));
    const QStringList titles { QStringLiteral("Duplicate download prompt"), QStringLiteral("Login prompt ignored"),
        QStringLiteral("Unsupported link ignored") };
    for (int row : { 0, 2, 3 }) {
        QStringList texts;
        for (const QLabel* label : rowWidgets()[row]->findChildren<QLabel*>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains(titles[row == 0 ? 0 : row - 1])) << texts.join(", ").toStdString();
    }

    press(0, "act");
    press(0, "act");
    EXPECT_EQ(engine->addedURLs(), (QList<QUrl> { entries[0].url, entries[0].url })) << "each press queues the link once more";
    ASSERT_EQ(engine->addedBatches.size(), 2);
    EXPECT_EQ(engine->addedBatches[0].size(), 1);

    press(1, "act");
    EXPECT_EQ(engine->addedBatches.size(), 2) << "a link no downloader takes does nothing";
    EXPECT_TRUE(engine->processCalls.isEmpty());

    press(2, "act");
    EXPECT_EQ(rows.logIns, QList { entries[2].url });
    press(3, "act");
    EXPECT_EQ(rows.guidedExtractions, QList { entries[3].url });
    press(5, "act");
    press(6, "act");
    press(7, "act");
    EXPECT_EQ(rows.others, (QStringList { QStringLiteral("queue reset help"), QStringLiteral("rating") }));
    EXPECT_EQ(rows.supportRequests, QList { entries[7].url });
    EXPECT_FALSE(rowWidgets()[5]->findChild<QLabel*>(QStringLiteral("url"))->isVisibleTo(rowWidgets()[5])) << "no empty link line";
    EXPECT_EQ(log->actions(), entries);
}

TEST_F(WhileAwayRows, RemoveTakesOutTheFirstMatchingEntryAndClearEmptiesTheLog)
{
    QList<SuppressedAction> left = entries;
    press(4, "remove");
    left.removeAt(3);
    EXPECT_EQ(log->actions(), left) << "of two equal entries the first goes; the rest keep their order";
    EXPECT_EQ(rowWidgets().size(), left.size());
    press(0, "remove");
    left.removeAt(0);
    EXPECT_EQ(log->actions(), left);

    const SuppressedAction gone = entries[1];
    log->clear();
    view->remove(gone);
    EXPECT_TRUE(log->actions().isEmpty()) << "removing what is no longer there does nothing";

    for (const SuppressedAction& entry : entries)
        log->append(entry);
    view->findChild<QPushButton*>(QStringLiteral("clear"))->click();
    EXPECT_TRUE(log->actions().isEmpty());
    EXPECT_TRUE(rowWidgets().isEmpty());
    EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("clear"))->isHidden()) << "the header and the bar stay";
}

TEST_F(WhileAwayPanel, Picture)
{
    for (const SuppressedAction& entry : {
             action(QStringLiteral("https://www.example.com/watch?v=already-here"), Type::DuplicateDownload),
             action(QStringLiteral("https://members.example.com/videos/42"), Type::Login),
             action(QStringLiteral("https://www.example.com/an/unsupported/page/with/a/rather/long/address.html"), Type::UnsupportedLink),
             action(QString(), Type::QueueReset),
         })
        log->append(entry);
    makeController(true);
    controller->show();
    QWidget* panel = controller->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QTest::qWait(100);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(panel->grab().toImage().save(folder + QStringLiteral("/while-away.png"), "PNG"));
}
} // namespace
