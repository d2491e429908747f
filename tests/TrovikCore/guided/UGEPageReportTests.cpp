/*
 * Feeds hand-built variant maps to the report parser and counts how many calls a rate gate lets
 * through. The parser tests separate two outcomes: a bad entry is dropped while the rest of its
 * report survives, but a report of the wrong shape or size is refused as a whole. The gate test
 * runs its steps on a single gate, so each expectation depends on the calls before it.
 */
#include "TrovikCore/guided/UGEPageReport.h"

#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {
QVariantMap entry(const QString& kind, const QString& url)
{
    return { { QStringLiteral("kind"), kind }, { QStringLiteral("url"), url } };
}
QVariantMap report(const QVariantList& entries) { return { { QStringLiteral("entries"), entries } }; }
} // namespace

TEST(UGEPageReport, TakesOnlyWellFormedEntriesOfWebLinks)
{
    QVariantMap track = entry(QStringLiteral("track"), QStringLiteral("https://example.com/en.vtt"));
    track.insert(QStringLiteral("label"), QStringLiteral("English"));
    track.insert(QStringLiteral("language"), QStringLiteral("en"));
    QVariantMap image = entry(QStringLiteral("image"), QStringLiteral("https://example.com/big.png"));
    image.insert(QStringLiteral("width"), 640);
    image.insert(QStringLiteral("height"), 480);
    QVariantMap longLabel = track;
    // One character over the limit, so the whole entry is dropped rather than its label being cut.
    longLabel.insert(QStringLiteral("label"), QString(UGEPageReport::maximumTextLength + 1, u'x'));
    const std::optional<UGEPageReport> parsed = UGEPageReport::parse(report({
        entry(QStringLiteral("media"), QStringLiteral("https://example.com/clip.mp4")),
        track,
        image,
        entry(QStringLiteral("media"), QStringLiteral("javascript:alert(1)")),
        entry(QStringLiteral("media"), QStringLiteral("file:///etc/passwd")),
        entry(QStringLiteral("media"), QStringLiteral("blob:https://example.com/1")),
        entry(QStringLiteral("script"), QStringLiteral("https://example.com/x.js")),
        longLabel,
        QStringLiteral("not an entry"),
    }));
    ASSERT_TRUE(parsed);
    // Nine entries go in; only the clip, the track and the image come out, in their original
    // order.
    ASSERT_EQ(parsed->entries.size(), 3);
    EXPECT_EQ(parsed->entries.at(0).kind, UGEPageReport::Entry::Kind::Media);
    EXPECT_EQ(parsed->entries.at(1).label, QStringLiteral("English"));
    EXPECT_EQ(parsed->entries.at(1).language, QStringLiteral("en"));
    EXPECT_EQ(parsed->entries.at(2).width, 640);
}

TEST(UGEPageReport, RefusesReportsOfTheWrongShapeOrSize)
{
    QVariantList tooMany;
    // The <= makes maximumEntries + 1 entries, the smallest count that must be refused.
    for (int index = 0; index <= UGEPageReport::maximumEntries; ++index)
        tooMany.append(entry(QStringLiteral("media"), QStringLiteral("https://example.com/%1.mp4").arg(index)));
    // A single entry whose link alone exceeds the byte limit, so the entry count cannot be the
    // reason for refusal.
    const QString hugeLink = QStringLiteral("https://example.com/") + QString(UGEPageReport::maximumReportBytes, u'a') + QStringLiteral(".mp4");
    for (const QVariant& value : { QVariant(QStringLiteral("text")), QVariant(QVariantList {}), QVariant(QVariantMap {}),
             QVariant(QVariantMap { { QStringLiteral("entries"), QStringLiteral("no list") } }), QVariant(report(tooMany)),
             QVariant(report({ entry(QStringLiteral("media"), hugeLink) })) })
        EXPECT_FALSE(UGEPageReport::parse(value)) << value.toString().left(40).toStdString();
}

TEST(UGEReportGate, LetsABurstThroughThenDropsAFlood)
{
    UGEReportGate gate;
    int admitted = 0;
    for (int index = 0; index < 500; ++index)
        admitted += gate.admit() ? 1 : 0;
    EXPECT_GE(admitted, int(UGEReportGate::burst));
    // The margin of 5 allows for calls the gate may regain while the loop runs.
    EXPECT_LE(admitted, int(UGEReportGate::burst) + 5);
    EXPECT_TRUE(gate.admitEntries(UGEReportGate::maximumEntriesPerPage));
    // The page's entry allowance was used up exactly by the call before, so even one more is
    // refused.
    EXPECT_FALSE(gate.admitEntries(1));
    gate.reset();
    EXPECT_TRUE(gate.admit());
    EXPECT_TRUE(gate.admitEntries(1));
}
