#include "transfer/TransferTestSupport.h"

#include "TrovikCore/transfer/ZRBandwidthThrottle.h"

#include <QElapsedTimer>

using namespace TransferTestSupport;
using Kind = ZRHTTPTransfer::Result::Kind;

namespace {

constexpr qint64 kRate = 512 * 1024;

class TransferThrottleTest : public TransferTest {};

TEST_F(TransferThrottleTest, ATransferKeepsToTheLimit)
{
    server.serveBytes(QStringLiteral("/one"), QByteArray(1 << 20, 'a'));
    ZRBandwidthThrottle throttle;
    throttle.setLimit(kRate);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(run(options(QStringLiteral("/one")), &throttle).kind, Kind::Success);
    const double expectedMs = 1000.0 * (1 << 20) / kRate;
    EXPECT_NEAR(double(clock.elapsed()), expectedMs, expectedMs * 0.15);
}

// At one byte a second the first piece read puts the transfer hours in debt; a new limit forgives it.
TEST_F(TransferThrottleTest, ATransferWaitingOutItsDebtGoesOnWhenTheLimitIsLifted)
{
    server.serveBytes(QStringLiteral("/one"), QByteArray(1 << 20, 'a'));
    ZRBandwidthThrottle throttle;
    throttle.setLimit(1);
    ZRHTTPTransfer transfer(options(QStringLiteral("/one")), &network, &throttle);
    transfer.start();
    ASSERT_TRUE(QTest::qWaitFor([&transfer] { return transfer.bytesReceived() > 0; }, 30000));
    throttle.setLimit(std::nullopt);
    EXPECT_EQ(waitFor(transfer, 30000).kind, Kind::Success);
    EXPECT_EQ(transfer.bytesReceived(), 1 << 20);
}

// Two transfers share one budget: together they keep to it, and neither finishes far ahead.
TEST_F(TransferThrottleTest, TransfersShareTheBudgetFairly)
{
    server.serveBytes(QStringLiteral("/a"), QByteArray(512 * 1024, 'a'));
    server.serveBytes(QStringLiteral("/b"), QByteArray(512 * 1024, 'b'));
    ZRBandwidthThrottle throttle;
    throttle.setLimit(kRate);
    ZRHTTPTransfer::Options first = options(QStringLiteral("/a"), 2);
    ZRHTTPTransfer::Options second = options(QStringLiteral("/b"));
    second.partialFilePath = path(QStringLiteral("second.part"));
    ZRHTTPTransfer a(first, &network, &throttle);
    ZRHTTPTransfer b(second, &network, &throttle);
    QList<qint64> finishedAt;
    QElapsedTimer clock;
    for (ZRHTTPTransfer* transfer : {&a, &b}) {
        QObject::connect(transfer, &ZRHTTPTransfer::finished, transfer, [&](const ZRHTTPTransfer::Result& result) {
            EXPECT_EQ(result.kind, Kind::Success);
            finishedAt.append(clock.elapsed());
        });
    }
    clock.start();
    a.start();
    b.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finishedAt.size() == 2; }, 60000));
    // Never faster than the limit allows; a busy machine may make it later, which is no fault of
    // the limit, so only a stall far beyond the two seconds the limit needs counts.
    EXPECT_GE(finishedAt.last(), 1700);
    EXPECT_LT(finishedAt.last(), 30000);
    EXPECT_GT(finishedAt.first(), finishedAt.last() * 8 / 10);
}

TEST(TransferThrottleBudgetTest, GrantsNothingBeyondTheBucketAndWakesWaiters)
{
    ZRBandwidthThrottle throttle;
    int client = 0;
    EXPECT_EQ(throttle.request(&client, 1 << 30), 1 << 30);
    throttle.setLimit(kRate);
    EXPECT_EQ(throttle.request(&client, 1 << 30), 0);
    QTest::qWait(300);
    // At most a quarter second of budget builds up while nobody reads.
    const qint64 burst = throttle.request(&client, 1 << 30);
    EXPECT_GT(burst, 0);
    EXPECT_LE(burst, kRate / 4);
    EXPECT_EQ(throttle.request(&client, 1 << 30), 0);
    // Only the refused client is woken.
    QList<const void*> woken;
    QObject::connect(&throttle, &ZRBandwidthThrottle::budgetAvailableFor, &throttle,
                     [&](const void* waiting) { woken.append(waiting); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !woken.isEmpty(); }, 1000));
    EXPECT_EQ(woken, QList<const void*>{&client});
    EXPECT_GT(throttle.request(&client, 1 << 30), 0);
    throttle.setLimit(std::nullopt);
    EXPECT_EQ(throttle.request(&client, 123), 123);
}

// Readers that take whole pieces pay for them afterwards: the wait is the debt at their share of the rate.
TEST(TransferThrottleBudgetTest, ChargedReadersWaitOutTheirDebtAtTheirShare)
{
    ZRBandwidthThrottle throttle;
    int first = 0;
    int second = 0;
    EXPECT_EQ(throttle.charge(&first, 1 << 30), 0) << "no limit, no wait";
    throttle.setLimit(kRate);
    EXPECT_NEAR(double(throttle.charge(&first, kRate / 2)), 500.0, 50.0);
    // With a second reader each has half the rate, so the same debt takes twice as long.
    EXPECT_NEAR(double(throttle.charge(&second, kRate / 2)), 1000.0, 100.0);
    // Debts add up.
    EXPECT_NEAR(double(throttle.charge(&second, kRate / 2)), 2000.0, 200.0);
    throttle.setLimit(std::nullopt);
    EXPECT_EQ(throttle.charge(&first, 1 << 30), 0);
}

} // namespace
