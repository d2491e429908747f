/*
 * Checks that events reach a file of JSON lines only while analytics is switched on, and that the
 * list of privacy rules can be replaced. The switch is not part of a PTAnalytics object: turning
 * on the rule that a static function returns is enough to make a separately built object write. It
 * therefore carries over between tests in one process. The tests read the file back through
 * readLines() and compare parsed objects, not raw text.
 */
#include "PlomtideCore/PTAnalytics.h"
#include "PlomtideCore/PTPrivacyPoliciesProvider.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A file that cannot be opened gives an empty list. A line that is no JSON object becomes an empty
// object, so it still counts towards the size.
QList<QJsonObject> readLines(const QString& path)
{
    QFile file(path);
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd())
        lines.append(QJsonDocument::fromJson(file.readLine()).object());
    return lines;
}
} // namespace

TEST(PTAnalytics, RecordsNothingUntilTheUserAllowsIt)
{
    QTemporaryDir folder;
    PTAnalytics analytics(folder.filePath(QStringLiteral("events.jsonl")));

    // Nothing is switched on before this, so the test relies on analytics being off by default.
    EXPECT_FALSE(analytics.isEnabled());
    EXPECT_FALSE(analytics.reportEvent(QStringLiteral("trovik.custom.integration.create")));
    // A refused event must not leave even an empty file behind.
    EXPECT_FALSE(QFile::exists(analytics.filePath()));
}

TEST(PTAnalytics, AppendsOneLinePerEventWhileOn)
{
    QTemporaryDir folder;
    PTAnalytics analytics(folder.filePath(QStringLiteral("events.jsonl")));
    PTPrivacyPolicyRule::analyticsRule().setEnabled(true);

    EXPECT_TRUE(analytics.reportEvent(QStringLiteral("trovik.custom.integration.import"), { { QStringLiteral("count"), 2 } }));
    EXPECT_TRUE(analytics.reportEvent(QStringLiteral("trovik.custom.integration.create")));

    const QList<QJsonObject> lines = readLines(analytics.filePath());
    // Stops the test here on a wrong count, because the indexing below would run past the end.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value(QStringLiteral("event")).toString(), QStringLiteral("trovik.custom.integration.import"));
    EXPECT_EQ(lines[0].value(QStringLiteral("properties")).toObject().value(QStringLiteral("count")).toInt(), 2);
    EXPECT_FALSE(lines[0].value(QStringLiteral("date")).toString().isEmpty());
    EXPECT_EQ(lines[1].value(QStringLiteral("event")).toString(), QStringLiteral("trovik.custom.integration.create"));

    // The switch works on an object already in use. The count stays at 2, so the earlier lines are
    // kept and the refused event adds none.
    PTPrivacyPolicyRule::analyticsRule().setEnabled(false);
    EXPECT_FALSE(analytics.reportEvent(QStringLiteral("trovik.after")));
    EXPECT_EQ(readLines(analytics.filePath()).size(), 2);
}

TEST(PTAnalytics, SharedSinkWritesIntoTheDataFolder)
{
    PTAnalytics::isEnabledPreference.set(true);
    ASSERT_TRUE(PTAnalytics::shared().reportEvent(QStringLiteral("trovik.test")));
    EXPECT_EQ(PTAnalytics::shared().filePath(), PTAnalytics::defaultFilePath());
    // Holds only if the default file had no lines before this test.
    EXPECT_EQ(readLines(PTAnalytics::defaultFilePath()).size(), 1);
}

TEST(PTPrivacyPoliciesProvider, StartsWithTheAnalyticsRuleAndCanBeReplaced)
{
    ASSERT_EQ(PTPrivacyPoliciesProvider::privacyPolicies().size(), 1);
    EXPECT_EQ(PTPrivacyPoliciesProvider::privacyPolicies().first().title, PTPrivacyPolicyRule::analyticsRule().title);

    // Both callbacks of the rule capture this variable by reference, so a copy of the rule taken
    // from the list still acts on it: setEnabled(false) clears it and isEnabled() then reads
    // false.
    bool statistics = true;
    PTPrivacyPolicyRule other { QStringLiteral("Other"), QStringLiteral("Why"), [&] { return statistics; },
        [&](bool on) { statistics = on; }, false };
    PTPrivacyPoliciesProvider::setPrivacyPolicies({ PTPrivacyPolicyRule::analyticsRule(), other });

    const QList<PTPrivacyPolicyRule> rules = PTPrivacyPoliciesProvider::privacyPolicies();
    ASSERT_EQ(rules.size(), 2);
    rules[1].setEnabled(false);
    EXPECT_FALSE(rules[1].isEnabled());
    EXPECT_FALSE(rules[1].showsInIntro);
}
