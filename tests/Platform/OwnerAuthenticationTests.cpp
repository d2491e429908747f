/*
 * Checks that PAM authentication declares itself unavailable, and names the missing service in its
 * reason, on a machine that has no "trovik" PAM service file.
 */
#include "Platform/OwnerAuthentication.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(OwnerAuthentication, WithoutItsPAMServiceNoPasswordIsCheckedAndTheReasonSaysSo)
{
    // With a service file in one of these folders the result would depend on the machine's PAM
    // setup.
    for (const char* folder : { "/etc/pam.d/trovik", "/usr/lib/pam.d/trovik", "/lib/pam.d/trovik" }) {
        if (QFileInfo::exists(QString::fromLatin1(folder)))
            GTEST_SKIP() << "the PAM service is installed on this machine";
    }
    Platform::PAMOwnerAuthentication pam;
    QString reason;
    EXPECT_FALSE(pam.canAuthenticate(&reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("\"trovik\""))) << reason.toStdString();
    EXPECT_EQ(pam.authenticate(QStringLiteral("anything")), Platform::OwnerAuthentication::Result::Unavailable);
}
