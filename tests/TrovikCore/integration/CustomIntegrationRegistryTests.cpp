/*
 * Exercises the stored list of custom integrations against files on disk, and the shared
 * integration log against several threads. The registry tests take a new path for each registry
 * they start, so none sees another's data, and then add, import, replace, remove and look up
 * integrations through the public calls. Signal spies count what is announced, and a second
 * registry on the same path shows what was written. The log test stands apart: it installs a
 * handler on a shared object and has to take it away again before its own locals go.
 */
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ZRCore/ZRPropertyList.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// The counter rises before it is used, so the first call gives registry-1 and no two calls in a
// run share a path. Only the path is made here; a test that writes the file itself must create the
// directory first.
QString freshRegistryPath()
{
    static int counter = 0;
    return TestEnvironment::current().root() + QStringLiteral("/registry-%1/custom-integrations.plist").arg(++counter);
}

// Keeps the registry's own order, so comparing the result checks positions as well as content.
QStringList names(const CustomIntegrationRegistry& registry)
{
    QStringList result;
    for (const CustomIntegration* integration : registry.availableIntegrations())
        result.append(integration->name());
    return result;
}

TEST(CustomIntegrationRegistry, KeepsItsIntegrationsInOrderAcrossARestart)
{
    const QString path = freshRegistryPath();
    QString removedIdentifier;
    {
        // The inner block destroys this registry before the last one is loaded, which stands for
        // the restart.
        CustomIntegrationRegistry registry(path);
        QSignalSpy listChanges(&registry, &CustomIntegrationRegistry::integrationsChanged);
        for (const char* name : { "First", "Second", "Third" })
            registry.addIntegration()->setName(QString::fromUtf8(name));
        // Naming a new integration is an edit and not a change of the list, so three additions
        // give exactly three signals.
        EXPECT_EQ(listChanges.count(), 3);
        CustomIntegration* second = registry.availableIntegrations()[1];
        // Read while the integration is still listed, because the lookups after the removal and
        // after the restart need it.
        removedIdentifier = second->identifier();
        registry.removeIntegration(second);
        EXPECT_EQ(listChanges.count(), 4);
        registry.removeIntegration(second);
        EXPECT_EQ(listChanges.count(), 4) << "removing what is gone changes nothing";
        EXPECT_EQ(registry.integration(removedIdentifier), nullptr);
        // The last edit is written shortly after it, without a call to save().
        registry.availableIntegrations()[1]->setPostLoadDelay(4);
        // With Second removed, index 1 is Third. Each poll loads another registry from the path,
        // so the 4 can only come from the file and not from the object just edited. The wait keeps
        // the event loop running for up to five seconds, which gives a delayed write the chance to
        // happen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return CustomIntegrationRegistry(path).availableIntegrations().value(1)->postLoadDelay() == 4; }, 5000));
    }
    CustomIntegrationRegistry restarted(path);
    EXPECT_EQ(names(restarted), (QStringList { QStringLiteral("First"), QStringLiteral("Third") }));
    EXPECT_EQ(restarted.integration(removedIdentifier), nullptr);
}

TEST(CustomIntegrationRegistry, AnEditIsAnnouncedWithItsIntegration)
{
    CustomIntegrationRegistry registry(freshRegistryPath());
    CustomIntegration* integration = registry.addIntegration();
    // Both spies are attached after the integration is added, so they count nothing but the edits
    // below.
    QSignalSpy edits(&registry, &CustomIntegrationRegistry::integrationChanged);
    QSignalSpy own(integration, &CustomIntegration::changed);
    integration->setUrlRegex(QStringLiteral("example"));
    integration->setUrlRegex(QStringLiteral("example"));
    EXPECT_EQ(own.count(), 1) << "setting the same value again is no change";
    // This has to stop the test on failure, since the next line indexes the first recorded signal.
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][0].value<CustomIntegration*>(), integration);
}

TEST(CustomIntegrationRegistry, ImportKeepsWhatIsThereAndReplaceTakesItsPlace)
{
    CustomIntegrationRegistry registry(freshRegistryPath());
    CustomIntegration* first = registry.addIntegration();
    first->setName(QStringLiteral("Mine"));
    registry.addIntegration()->setName(QStringLiteral("Other"));

    auto sameIdentifier = std::make_unique<CustomIntegration>();
    sameIdentifier->setIdentifier(first->identifier());
    sameIdentifier->setName(QStringLiteral("Imported"));
    // The import arrives with the identifier of Mine, so the registry must give it another one and
    // append it. Ownership moves into the call, which leaves the returned pointer as the one to
    // ask.
    CustomIntegration* imported = registry.importIntegration(std::move(sameIdentifier));
    EXPECT_NE(imported->identifier(), first->identifier()) << "an import never replaces an integration already there";
    EXPECT_EQ(names(registry), (QStringList { QStringLiteral("Mine"), QStringLiteral("Other"), QStringLiteral("Imported") }));

    auto update = std::make_unique<CustomIntegration>();
    update->setIdentifier(first->identifier());
    update->setName(QStringLiteral("Mine, updated"));
    // The replacement is matched by identifier: it carries that of Mine, so it takes position 0
    // and the other two stay where they are. From here on the test uses the returned pointer and
    // no longer the old one.
    CustomIntegration* replaced = registry.replaceIntegration(std::move(update));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(registry.integration(replaced->identifier()), replaced);
    EXPECT_EQ(names(registry), (QStringList { QStringLiteral("Mine, updated"), QStringLiteral("Other"), QStringLiteral("Imported") }));
    // A newly made integration has an identifier that matches none of the three, so the result is
    // null and the count stays at 3.
    EXPECT_EQ(registry.replaceIntegration(std::make_unique<CustomIntegration>()), nullptr) << "nothing to replace";
    EXPECT_EQ(registry.availableIntegrations().size(), 3);
}

TEST(CustomIntegrationRegistry, TheFirstIntegrationTakingALinkHandlesIt)
{
    CustomIntegrationRegistry registry(freshRegistryPath());
    CustomIntegration* broken = registry.addIntegration();
    // The group is never closed, so this is not a valid expression. Being first in the list, it
    // would spoil every lookup below if it matched or ended the search.
    broken->setUrlRegex(QStringLiteral("(example"));
    CustomIntegration* videos = registry.addIntegration();
    videos->setUrlRegex(QStringLiteral("example\\.com/videos/"));
    CustomIntegration* everything = registry.addIntegration();
    everything->setUrlRegex(QStringLiteral("example\\.com"));
    // Both valid patterns match this link, and the one added earlier wins. The next link lacks
    // /videos/ and falls through to the general pattern; the last one has another domain and gives
    // null.
    EXPECT_EQ(registry.integrationForURL(QUrl(QStringLiteral("https://example.com/videos/1"))), videos);
    EXPECT_EQ(registry.integrationForURL(QUrl(QStringLiteral("https://example.com/about"))), everything);
    EXPECT_EQ(registry.integrationForURL(QUrl(QStringLiteral("https://example.org/"))), nullptr);
}

TEST(CustomIntegrationRegistry, AnUnreadableFileIsSetAsideAndTheRegistryStartsEmpty)
{
    // The cases fail at three depths: parsing, the type of the root, and a single entry. In the
    // last one a valid integration comes before an empty dictionary, and the valid one must not be
    // loaded either.
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        { "not a property list", "garbage" },
        { "a dictionary instead of a list", *ZRPropertyList::xmlData(QVariantMap { { QStringLiteral("name"), QStringLiteral("x") } }) },
        { "one refused integration", *ZRPropertyList::xmlData(QVariantList { CustomIntegration().dictionaryRepresentation(), QVariantMap {} }) },
    };
    for (const auto& testCase : cases) {
        const QString path = freshRegistryPath();
        // Opening a file for writing does not create its directory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testCase.data);
        // Closing flushes the bytes, so the registry below reads the complete content.
        file.close();

        CustomIntegrationRegistry registry(path);
        EXPECT_TRUE(registry.availableIntegrations().isEmpty()) << testCase.what;
        EXPECT_FALSE(QFile::exists(path)) << testCase.what;
        // The ending after the dash is left open, and exactly one match is required.
        const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({ QStringLiteral("custom-integrations.plist.damaged-*") });
        ASSERT_EQ(aside.size(), 1) << testCase.what;
        QFile setAside(QFileInfo(path).absolutePath() + QLatin1Char('/') + aside[0]);
        ASSERT_TRUE(setAside.open(QIODevice::ReadOnly));
        EXPECT_EQ(setAside.readAll(), testCase.data) << "kept as it was for a look later";
    }
}

TEST(CustomIntegrationLog, LinesFromOtherThreadsReachTheHandlerUntilItIsReset)
{
    // The handler can be entered from several threads at once, so appending to the list needs the
    // lock.
    QMutex mutex;
    QStringList lines;
    CustomIntegration::Log::shared().setHandler([&](const QString& message) {
        QMutexLocker locker(&mutex);
        lines.append(message);
    });
    std::unique_ptr<QThread> threads[4];
    for (int index = 0; index < 4; ++index) {
        // The index is captured by value, because the loop goes on changing its variable while the
        // thread runs.
        threads[index].reset(QThread::create([index] {
            for (int line = 0; line < 250; ++line)
                CustomIntegration::Log::shared().log(QStringLiteral("%1:%2").arg(index).arg(line));
        }));
        threads[index]->start();
    }
    // Every thread must finish before the handler is removed, or late lines would be lost, and
    // before its QThread object is destroyed.
    for (auto& thread : threads)
        thread->wait();
    // The handler refers to the mutex and the list on this stack, so it must not outlive the test.
    // With the threads ended, the list can then be read without the lock.
    CustomIntegration::Log::shared().setHandler(nullptr);
    CustomIntegration::Log::shared().log(QStringLiteral("after the reset"));
    // Four threads with 250 lines each make 1000.
    EXPECT_EQ(lines.size(), 1000);
    EXPECT_FALSE(lines.contains(QStringLiteral("after the reset")));
    for (int index = 0; index < 4; ++index) {
        // Lines of different threads may mix in any way, so order is compared within one prefix
        // only, such as 2:0 up to 2:249.
        const QStringList own = lines.filter(QRegularExpression(QStringLiteral("^%1:").arg(index)));
        QStringList expected;
        for (int line = 0; line < 250; ++line)
            expected.append(QStringLiteral("%1:%2").arg(index).arg(line));
        EXPECT_EQ(own, expected) << "each thread's lines in their order";
    }
}
} // namespace
