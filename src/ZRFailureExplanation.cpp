/*
 * Maps a download error to the alert that explains it and to what each button of that alert sets
 * off. forError() picks the texts and effects by error type, explanation() localizes the texts and
 * fills the result, and effect() later turns the alert's response back into the effect to carry
 * out. Nothing is carried out here; the caller acts on the returned value.
 */
#include "ZRFailureExplanation.h"

#include "ZRCore/ZRLocalization.h"

namespace {
using Effect = ZRFailureExplanation::Effect;

// Takes the texts unlocalized and localizes them here, button titles included. The button list is
// a copy of its own, so it can be translated in place. The effects match the buttons by position,
// and one left out stays None, which suits a button that only closes the alert.
ZRFailureExplanation explanation(const char* message, const char* informative, QStringList buttons,
    Effect first = Effect::None, Effect second = Effect::None)
{
    ZRFailureExplanation result;
    result.alert.messageText = Localized(message);
    result.alert.informativeText = Localized(informative);
    for (QString& button : buttons)
        button = Localized(button);
    result.alert.buttons = buttons;
    result.firstButton = first;
    result.secondButton = second;
    return result;
}

const char* const supportButtonHint = "You can access the support dialog by using the Support button in the bottom-right corner of this window.";
} // namespace

// For the protected-content alert, the second button's response gives OpenDRMArticle and the first
// gives None. Any other response counts as None too.
Effect ZRFailureExplanation::effect(int response) const
{
    switch (response) {
    case ZRAlertFirstButtonReturn:
        return firstButton;
    case ZRAlertSecondButtonReturn:
        return secondButton;
    default:
        return Effect::None;
    }
}

std::optional<ZRFailureExplanation> ZRFailureExplanation::forError(const ZRError& error, bool proxyConfigured)
{
    switch (error.type) {
    case ZRError::ErrorType::ConnectionFailure:
        // A configured proxy is a likely cause, so this case goes before the general connection
        // advice and offers the preferences instead of a retry.
        if (proxyConfigured)
            return explanation("You have a proxy server set up in Preferences and this error simply means that Trovik was not able to "
                               "download content for this website. This usually points to a misconfigured proxy server - please "
                               "verify your proxy settings in Preferences.",
                "If you still believe this is a Trovik issue, please report it via the Support button in the main window.",
                { QStringLiteral("OK"), QStringLiteral("Open Preferences") }, Effect::None, Effect::ShowPreferences);
        return explanation("Please check your Internet connection and try the download again. If you use Little Snitch or Hands Off!, "
                           "make sure you don't block any Internet access for Trovik with it. Ensure that there isn't a firewall on "
                           "the network that may block certain sites. If the error persists, please report this issue using the "
                           "support dialog.",
            supportButtonHint, { QStringLiteral("Enable Logging and Try Again"), QStringLiteral("OK") }, Effect::EnableLoggingAndRestart);
    case ZRError::ErrorType::RetryableFailure:
        return explanation("Please try the download again. If the error persists, please report this issue using the support dialog.",
            supportButtonHint, { QStringLiteral("Try Again"), QStringLiteral("OK") }, Effect::Restart);
    case ZRError::ErrorType::ProtectedContent:
        return explanation("This video is DRM protected and cannot be downloaded.", "DRM protection means that the video is encrypted.",
            { QStringLiteral("OK"), QStringLiteral("More Information...") }, Effect::None, Effect::OpenDRMArticle);
    case ZRError::ErrorType::NeedsNewerSystem:
        return explanation("This link requires a newer macOS version. It cannot be processed under the current version of macOS.",
            "Processing this link requires features that are not available on this version of macOS.", { QStringLiteral("OK") });
    default:
        return std::nullopt;
    }
}
