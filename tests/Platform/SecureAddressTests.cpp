/*
 * Two tables of examples pin down which addresses count as secure or local: HTTPS to a named host,
 * or plain HTTP to a loopback host.
 */
#include "Platform/SecureAddress.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(SecureAddress, OnlyHTTPSOrPlainHTTPToThisMachineIsAccepted)
{
    // The accepted rows cover the wider 127.x.x.x range, a bracketed IPv6 address and a host in
    // mixed case. Loopback does not excuse another scheme such as ftp, and https without a host is
    // refused as well.
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        { "https://reports.example/submit", true },
        { "http://127.0.0.1:8080/submit", true },
        { "http://127.5.6.7/", true },
        { "http://[::1]:9000/", true },
        { "http://LocalHost:1/", true },
        { "http://reports.example/submit", false },
        // A host that only starts like a loopback name is somewhere else.
        { "http://localhost.example/", false },
        { "http://127.0.0.1.example/", false },
        { "ftp://127.0.0.1/", false },
        { "file:///tmp/report", false },
        { "https:///no-host", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSecureOrLoopbackAddress(QUrl(QString::fromLatin1(c.address))), c.accepted) << c.address;
}

TEST(SecureAddress, LoopbackHostsAreTheLocalNameAndLoopbackAddresses)
{
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("localhost")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("127.0.0.1")));
    // A bare host is expected here, so the IPv6 address has no brackets.
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("::1")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("models.example")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(isLoopbackHost(QString()));
}
