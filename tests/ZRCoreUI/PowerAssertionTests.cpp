/*
 * Checks how long a power assertion is held, against a fake power manager that lists held and
 * released names. An assertion ends by an explicit stop, by destruction or by its timeout.
 */
#include "FakePowerManagement.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRPowerAssertion.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
class PowerAssertion : public ::testing::Test {
protected:
    FakePowerManagement* power = FakePowerManagement::install();
};
} // namespace

TEST_F(PowerAssertion, HoldsUntilStoppedOnceOrDestroyed)
{
    auto first = ZRPowerAssertion::create(QStringLiteral("ZRDownloadInProgress: one"), 0.0);
    auto second = ZRPowerAssertion::create(QStringLiteral("ZRDownloadInProgress: two"), 0.0);
    ASSERT_TRUE(first && second);
    // In this test a timeout of 0.0 sets no limit: both are held until released.
    EXPECT_EQ(power->heldNames(), (QStringList { "ZRDownloadInProgress: one", "ZRDownloadInProgress: two" }));

    first->stop();
    // A second stop must not release again, so the name appears only once among the released ones.
    first->stop();
    EXPECT_FALSE(first->isActive());
    second.reset();
    EXPECT_TRUE(power->heldNames().isEmpty());
    EXPECT_EQ(power->releasedNames, (QStringList { "ZRDownloadInProgress: one", "ZRDownloadInProgress: two" }));
}

TEST_F(PowerAssertion, ARefusalGivesNoAssertionAndIsLogged)
{
    power->refuses = true;
    ZRLogCapture log;
    // A refusal gives a null pointer, so callers must check the result before using it.
    EXPECT_EQ(ZRPowerAssertion::create(QStringLiteral("Export"), 0.0), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Export")));
}

TEST_F(PowerAssertion, StopsByItselfAfterItsTimeout)
{
    auto assertion = ZRPowerAssertion::create(QStringLiteral("Short"), 0.05);
    ASSERT_TRUE(assertion);
    EXPECT_TRUE(assertion->isActive());
    // The timeout of 0.05 needs a running event loop, which this wait provides.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !assertion->isActive(); }, 2000));
    EXPECT_EQ(power->releasedNames, QStringList { "Short" });
}
