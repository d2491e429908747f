/*
 * Turns the status of an update check into one modal alert. The three statuses with nothing to
 * download fill in the alert and leave the switch for the shared call at the end, while an
 * available update runs its own alert because its answer matters.
 */
#include "PlomtideUI/PTUpdateAlertPresenter.h"

#include "Platform/Workspace.h"
#include "Updating/HVUpdateCheckResult.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QGuiApplication>

void PTUpdateAlertPresenter::present(const HVUpdateCheckResult& result)
{
    const QString name = QGuiApplication::applicationDisplayName();
    ZRAlert alert;
    alert.style = ZRAlert::Style::Informational;
    switch (result.status) {
    case HVUpdateCheckResult::Status::UpdateAvailable:
        alert.messageText = Localized("A new version of %1 is available!").arg(name);
        alert.informativeText = Localized("%1 %2 is now available - you have %3. Would you like to download it now?")
                                    .arg(name, result.availableVersion.toString(), result.currentVersion.toString());
        // Without notes the text ends with the question, with no blank lines after it.
        if (!result.releaseNotes.isEmpty())
            alert.informativeText += QStringLiteral("\n\n") + result.releaseNotes;
        alert.buttons = { Localized("Download..."), Localized("Later") };
        // The first button is "Download...", matching the order above; any other answer leaves the
        // browser alone. Returning afterwards keeps the alert at the end from appearing as a
        // second one.
        if (ZRAlertPresenter::shared().runModal(alert).response == ZRAlertFirstButtonReturn)
            Platform::Workspace::shared().open(result.downloadURL);
        return;
    case HVUpdateCheckResult::Status::NoUpdate:
        alert.messageText = Localized("You're up to date!");
        alert.informativeText = Localized("%1 %2 is currently the newest version available.").arg(name, result.currentVersion.toString());
        break;
    // Not an error: the copy has no source of its own to ask, so the alert stays informational.
    case HVUpdateCheckResult::Status::NoUpdateSource:
        alert.messageText = Localized("Updates come with your system's packages.");
        alert.informativeText = Localized("This copy of %1 (%2) is kept up to date by the system's package manager, "
                                          "together with the rest of your software.")
                                    .arg(name, result.currentVersion.toString());
        break;
    case HVUpdateCheckResult::Status::Failed:
        alert.style = ZRAlert::Style::Warning;
        alert.messageText = Localized("Update Error!");
        alert.informativeText = Localized("An error occurred while checking for updates. Please try again later.");
        break;
    }
    ZRAlertPresenter::shared().runModal(alert);
}
