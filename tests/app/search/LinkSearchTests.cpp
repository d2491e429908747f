/*
 * Types into the search popover and checks the results, labels and spinner it shows, with a
 * loopback server answering the queries in JSON. Three engines are offered, the middle one without
 * an address, so just two of them are asked. A search begins after a pause in typing, which is why
 * the tests wait on conditions or past that pause before they look. Chosen links are read from the
 * recording engine.
 */
#include "LoopbackHttpServer.h"
#include "app/IntakeRecordingEngine.h"

#include "TrovikCore/search/ZRJSONSearchEngine.h"
#include "ui/search/ZRSearchAndTopDownloadsViewController.h"
#include "ui/search/ZRSearchController.h"
#include "ui/search/ZRSearchResultCellViews.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QByteArray answer(const QStringList& titles, const QString& host)
{
    QStringList entries;
    for (const QString& title : titles)
        entries.append(QStringLiteral(R"({"title": "%1", "url": "https://%2/%1", "duration": 95, "detail": "Uploaded today"})").arg(title, host));
    return (QStringLiteral(R"({"results": [)") + entries.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8();
}

class LinkSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.serveBytes(QStringLiteral("/a"), answer({ "a1", "a2", "a3" }, QStringLiteral("a.example.com")), "application/json");
        server.serveBytes(QStringLiteral("/b"), answer({ "b1" }, QStringLiteral("b.example.com")), "application/json");
        first->setEndpoint(server.url(QStringLiteral("/a")).toString());
        second->setEndpoint(server.url(QStringLiteral("/b")).toString());
        unconfigured->setEndpoint(QString());
        // The list takes plain pointers; the fixture keeps the engines and must withdraw them
        // again in TearDown.
        ZRSearchEngine::setAvailableSearchEngines({ first.get(), unconfigured.get(), second.get() });
        // A child widget counts as visible only when its window is shown, and the spinner checks
        // depend on that.
        popover.show();
    }
    // The engine list and the timeout are shared by all tests. The list is emptied before the
    // fixture's engines are destroyed, and the timeout goes back up because one test lowers it to
    // 500 ms.
    void TearDown() override
    {
        ZRSearchEngine::setAvailableSearchEngines({});
        ZRSearchEngine::setRequestTimeoutMilliseconds(10'000);
    }

    QStringList shownTitles() const
    {
        QStringList list;
        for (const ZRSearchResult* result : popover.results())
            list.append(result->title());
        return list;
    }
    // Types like a person, one key after the other.
    void type(const QString& keys) { QTest::keyClicks(popover.searchField(), keys, Qt::NoModifier, 30); }
    // Both conditions are needed. During the typing pause a search is pending but not yet running,
    // so asking isSearching() alone would end the wait too early.
    bool waitForSearchEnd() { return QTest::qWaitFor([&] { return !popover.searchController()->isSearching() && !popover.searchController()->isSearchPending(); }, 10'000); }

    IntakeRecordingEngine& intake = IntakeRecordingEngine::install();
    LoopbackHttpServer server;
    std::unique_ptr<ZRSearchEngine> first = std::make_unique<ZRJSONSearchEngine>(QStringLiteral("testFirst"), QStringLiteral("First Index"));
    std::unique_ptr<ZRSearchEngine> unconfigured = std::make_unique<ZRJSONSearchEngine>(QStringLiteral("testNone"), QStringLiteral("Unset Index"));
    std::unique_ptr<ZRSearchEngine> second = std::make_unique<ZRJSONSearchEngine>(QStringLiteral("testSecond"), QStringLiteral("Second Index"));
    // Declared last and so destroyed first, while the engines and the server still exist.
    ZRSearchAndTopDownloadsViewController popover;
};
} // namespace

TEST_F(LinkSearch, OneSearchPerBurstOfTypingWithResultsInterleaved)
{
    EXPECT_EQ(popover.noSearchResultsLabel()->text(), QStringLiteral("Type to Search"));
    EXPECT_EQ(popover.searchEnginesLabel()->text(), QStringLiteral("Unset Index has no search address set.")) << "listed, not asked";
    QSignalSpy started(popover.searchController(), &ZRSearchController::searchStarted);
    // The keys are 30 ms apart. Three of them must lead to one search for the whole word, not one
    // for each letter.
    type(QStringLiteral("cat"));
    EXPECT_TRUE(started.isEmpty()) << "the pause follows the last key";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 3000));
    ASSERT_TRUE(waitForSearchEnd());
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().first().toString(), QStringLiteral("cat"));
    // Results are taken from the engines in turn: a1, then b1. The second engine has no more, so
    // a2 and a3 follow.
    EXPECT_EQ(shownTitles(), (QStringList { "a1", "b1", "a2", "a3" }));
    EXPECT_EQ(server.requests(QStringLiteral("/a")).size(), 1);
    EXPECT_TRUE(server.requests(QStringLiteral("/a")).constLast().target.endsWith("q=cat"));
    EXPECT_TRUE(popover.noSearchResultsLabel()->isHidden());

    // A trailing blank leaves the text as searched: nothing starts.
    type(QStringLiteral(" "));
    // Waits beyond the pause, so that a search wrongly started by the blank would have shown by
    // now.
    QTest::qWait(ZRSearchController::typingPauseMilliseconds + 300);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(server.requests(QStringLiteral("/a")).size(), 1);

    // Clearing empties the list and says how to start.
    popover.searchField()->clear();
    // Asks for the search at once instead of waiting for the typing pause.
    popover.searchController()->search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover.results().isEmpty(); }, 3000));
    EXPECT_EQ(popover.noSearchResultsLabel()->text(), QStringLiteral("Type to Search"));
    EXPECT_FALSE(popover.progressIndicator()->isVisible());
    EXPECT_EQ(popover.searchController()->searchFieldTrailingConstant(), ZRSearchController::idleTrailingSpace);
}

TEST_F(LinkSearch, ArrowsAndReturnAddExactlyTheSelectedLink)
{
    type(QStringLiteral("dog"));
    // The arrow keys need rows to move through, so wait for all four results first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover.results().size() == 4; }, 5000));
    QTest::keyClick(popover.searchField(), Qt::Key_Up); // none selected: the first
    EXPECT_EQ(popover.tableView()->currentRow(), 0);
    QTest::keyClick(popover.searchField(), Qt::Key_Up);
    EXPECT_EQ(popover.tableView()->currentRow(), 0) << "stays on the first row";
    // Five presses from row 0 are more than the four rows allow, which tests the stop at row 3.
    // The Up that follows selects row 2. With the order a1, b1, a2, a3 that is a2, the link
    // expected after Return.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(popover.searchField(), Qt::Key_Down);
    EXPECT_EQ(popover.tableView()->currentRow(), 3) << "stays on the last row";
    QTest::keyClick(popover.searchField(), Qt::Key_Up);
    QTest::keyClick(popover.searchField(), Qt::Key_Return);
    ASSERT_EQ(intake.processCalls.size(), 1);
    EXPECT_EQ(intake.processCalls.first().links, QList<QUrl> { QUrl(QStringLiteral("https://a.example.com/a2")) });
    EXPECT_TRUE(popover.searchField()->text().isEmpty());
    QTest::qWait(ZRSearchController::typingPauseMilliseconds + 200);
    EXPECT_EQ(popover.results().size(), 4) << "clearing the field after a choice starts no search";

    // The row's own add button: the link goes in and the title turns regular.
    auto* name = qobject_cast<ZRSearchResultNameCellView*>(popover.tableView()->cellWidget(1, 1));
    auto* actions = qobject_cast<ZRSearchResultActionsCellView*>(popover.tableView()->cellWidget(1, 2));
    ASSERT_TRUE(name && actions);
    EXPECT_TRUE(name->nameLabel()->font().bold());
    EXPECT_TRUE(name->typeLabel()->text().startsWith(QStringLiteral("Uploaded today - Second Index - ")));
    EXPECT_TRUE(name->typeLabel()->text().endsWith(QStringLiteral("1:35"))) << name->typeLabel()->text().toStdString();
    actions->addDownload();
    EXPECT_FALSE(name->nameLabel()->font().bold());
    // One call came from Return, the other from the button.
    EXPECT_EQ(intake.processCalls.size(), 2);
}

TEST_F(LinkSearch, AnEngineThatNeverAnswersEndsInATimeoutWithTheSpinnerStopped)
{
    LoopbackHttpServer::Route hung;
    hung.body = answer({ "late" }, QStringLiteral("a.example.com"));
    hung.delayMs = 30'000;
    server.setRoute(QStringLiteral("/a"), hung);
    // Must be lowered before typing, so that the search is made under the short limit. The server
    // holds its answer for 30 seconds while the wait below lasts 5, so the spinner cannot have
    // been stopped by the late answer.
    ZRSearchEngine::setRequestTimeoutMilliseconds(500);
    type(QStringLiteral("owl"));
    // Waits for the spinner to appear first; otherwise the wait for its end would succeed before
    // the search began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover.progressIndicator()->isVisible(); }, 3000));
    EXPECT_EQ(popover.searchController()->searchFieldTrailingConstant(), ZRSearchController::searchingTrailingSpace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popover.progressIndicator()->isVisible(); }, 5000));
    EXPECT_EQ(shownTitles(), QStringList { "b1" }) << "the other engine's results still come";
    EXPECT_EQ(popover.searchController()->searchFieldTrailingConstant(), ZRSearchController::idleTrailingSpace);
}

TEST_F(LinkSearch, RendersThePopoverWithResultsToAPicture)
{
    popover.resize(520, 420);
    type(QStringLiteral("concert"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover.results().size() == 4; }, 5000));
    // Selects the first row, so that the picture shows a selection; the short wait gives the
    // widgets time to repaint.
    QTest::keyClick(popover.searchField(), Qt::Key_Down);
    QTest::qWait(100);
    // TROVIK_BINARY_DIR has to be a string literal defined by the build, since it is joined to the
    // path at compile time. The test checks that the picture is saved, not how it looks.
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(popover.grab().toImage().save(folder + QStringLiteral("/link-search.png"), "PNG"));
}
