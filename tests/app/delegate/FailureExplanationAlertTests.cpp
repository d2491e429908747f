/*
 * Checks the mapping from an error type and a proxy flag to an optional explanation, which holds
 * the alert's texts and buttons and translates a button code into an effect. The effects are only
 * compared as values here; nothing is restarted or opened. One test goes through the types that
 * have an explanation, the other through those for which forError returns nothing.
 */
#include "ZRFailureExplanation.h"

#include <gtest/gtest.h>

using Effect = ZRFailureExplanation::Effect;
using Type = ZRError::ErrorType;

namespace {
// One expected explanation. messageStart is compared as a prefix, while informative must match the
// whole text, and a null informative means the shared support hint is expected. first and second
// are the effects of the buttons by position.
struct Case {
    Type type;
    bool proxy;
    const char* messageStart;
    const char* informative;
    QStringList buttons;
    Effect first;
    Effect second;
};
} // namespace

TEST(FailureExplanationAlert, TextsButtonsAndEffectsByErrorType)
{
    const QString supportHint = QStringLiteral("You can access the support dialog by using the Support button in the bottom-right corner of this window.");
    // The proxy flag changes more than the wording. For ConnectionFailure it moves OK to the front
    // and replaces the logging retry with Open Preferences, so the first button goes from
    // EnableLoggingAndRestart to None. For RetryableFailure buttons and effects stay the same, and
    // the support hint is still expected.
    const Case cases[] = {
        { Type::ConnectionFailure, false, "Please check your Internet connection and try the download again.", nullptr,
            { QStringLiteral("Enable Logging and Try Again"), QStringLiteral("OK") }, Effect::EnableLoggingAndRestart, Effect::None },
        { Type::ConnectionFailure, true, "You have a proxy server set up in Preferences",
            "If you still believe this is a Trovik issue, please report it via the Support button in the main window.",
            { QStringLiteral("OK"), QStringLiteral("Open Preferences") }, Effect::None, Effect::ShowPreferences },
        { Type::RetryableFailure, false, "Please try the download again. If the error persists, please report this issue using the support dialog.",
            nullptr, { QStringLiteral("Try Again"), QStringLiteral("OK") }, Effect::Restart, Effect::None },
        { Type::RetryableFailure, true, "Please try the download again.", nullptr,
            { QStringLiteral("Try Again"), QStringLiteral("OK") }, Effect::Restart, Effect::None },
        { Type::ProtectedContent, false, "This video is DRM protected and cannot be downloaded.",
            "DRM protection means that the video is encrypted.",
            { QStringLiteral("OK"), QStringLiteral("More Information...") }, Effect::None, Effect::OpenDRMArticle },
        { Type::NeedsNewerSystem, false, "This link requires a newer macOS version.",
            "Processing this link requires features that are not available on this version of macOS.",
            { QStringLiteral("OK") }, Effect::None, Effect::None },
    };
    for (const Case& c : cases) {
        const auto explanation = ZRFailureExplanation::forError({ c.type, QStringLiteral("boom") }, c.proxy);
        SCOPED_TRACE(int(c.type));
        // Stops the test here, because reading an empty optional in the next checks would be
        // undefined behaviour.
        ASSERT_TRUE(explanation.has_value());
        EXPECT_TRUE(explanation->alert.messageText.startsWith(QString::fromLatin1(c.messageStart))) << explanation->alert.messageText.toStdString();
        EXPECT_EQ(explanation->alert.informativeText, c.informative ? QString::fromLatin1(c.informative) : supportHint);
        EXPECT_EQ(explanation->alert.buttons, c.buttons);
        EXPECT_EQ(explanation->effect(ZRAlertFirstButtonReturn), c.first);
        // Also checked for NeedsNewerSystem, which has a single button: a code without a matching
        // button must give None.
        EXPECT_EQ(explanation->effect(ZRAlertSecondButtonReturn), c.second);
        EXPECT_EQ(explanation->effect(ZRAlertThirdButtonReturn), Effect::None);
    }
}

TEST(FailureExplanationAlert, OtherTypesHaveNoAlertOfTheirOwn)
{
    for (const Type type : { Type::Unknown, Type::HTTPError, Type::NotFound, Type::UnsupportedLink, Type::DestinationUnavailable,
             Type::Cancelled, Type::Interrupted, Type::NeedsUserGuidedExtraction }) {
        // Both proxy values are tried, since a configured proxy must not give these types an alert
        // either.
        EXPECT_FALSE(ZRFailureExplanation::forError({ type, {} }, false).has_value()) << int(type);
        EXPECT_FALSE(ZRFailureExplanation::forError({ type, {} }, true).has_value()) << int(type);
    }
}
