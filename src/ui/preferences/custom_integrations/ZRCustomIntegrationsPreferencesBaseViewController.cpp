/*
 * Holds what the pane's forms share: importing and exporting integration files, opening the
 * registry browser and the submission sheet, and saving. Imports by URL and by file panel meet in
 * importFile, which checks the extension, asks the registry and reports failure in an alert. File
 * choices go through one replaceable panel function, so the dialogs can be swapped without
 * touching import or export. A cancelled panel ends either action silently.
 */
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"

#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ui/preferences/custom_integrations/CustomIntegrationOnlineRegistryBrowserViewController.h"
#include "ui/preferences/custom_integrations/CustomIntegrationSubmissionViewController.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {
const QString fileSuffix = QStringLiteral("tkci");

std::optional<QString> runFileDialog(QWidget* window, ZRCustomIntegrationsPreferencesBaseViewController::Panel panel, const QString& proposedName)
{
    const QString filter = Localized("Custom Integration (*.tkci)");
    const QString path = panel == ZRCustomIntegrationsPreferencesBaseViewController::Panel::Save
        ? QFileDialog::getSaveFileName(window, Localized("Export Integration"), proposedName, filter)
        : QFileDialog::getOpenFileName(window, Localized("Import Integration"), QString(), filter);
    // QFileDialog returns an empty string when the user cancels.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

ZRCustomIntegrationsPreferencesBaseViewController::FilePanel& filePanel()
{
    // One function for all panes, starting as the real dialogs. It is returned by reference so
    // that setFilePanel can replace it.
    static ZRCustomIntegrationsPreferencesBaseViewController::FilePanel panel = runFileDialog;
    return panel;
}

// Compares only the part after the last dot, ignoring case: "a.b.TKCI" passes, "a.tkci.txt" does
// not.
bool hasIntegrationSuffix(const QString& path) { return QFileInfo(path).suffix().compare(fileSuffix, Qt::CaseInsensitive) == 0; }
} // namespace

ZRCustomIntegrationsPreferencesBaseViewController::ZRCustomIntegrationsPreferencesBaseViewController(CustomIntegrationRegistry* registry, QWidget* parent)
    : ZRPreferencePaneViewController(parent)
    , m_registry(registry ? registry : &CustomIntegrationRegistry::shared())
{
}

QString ZRCustomIntegrationsPreferencesBaseViewController::paneName() const { return Localized("Custom Integrations"); }

QIcon ZRCustomIntegrationsPreferencesBaseViewController::paneIcon() const
{
    const QString image = QStringLiteral(":/icons/CustomIntegrations.svg");
    ZRAssert(QFile::exists(image), QStringLiteral("The CustomIntegrations image is missing"));
    return QIcon(image);
}

void ZRCustomIntegrationsPreferencesBaseViewController::savePreferences() { m_registry->save(); }

// An empty function restores the real dialogs.
void ZRCustomIntegrationsPreferencesBaseViewController::setFilePanel(FilePanel panel) { filePanel() = panel ? std::move(panel) : runFileDialog; }

QWidget* ZRCustomIntegrationsPreferencesBaseViewController::alertWindow() { return window(); }

// Does nothing here; importIntegration calls it after a successful import, and not after a failed
// one.
void ZRCustomIntegrationsPreferencesBaseViewController::didImportIntegration(CustomIntegration*) {}

void ZRCustomIntegrationsPreferencesBaseViewController::importIntegration(const QUrl& fileURL)
{
    ZRLog(QStringLiteral("Importing integration from ") + fileURL.toString());
    // A URL that is not a local file becomes an empty path. That has no suffix, so it fails in
    // importFile and the user gets the usual alert.
    if (CustomIntegration* integration = importFile(fileURL.isLocalFile() ? fileURL.toLocalFile() : QString()))
        didImportIntegration(integration);
}

CustomIntegration* ZRCustomIntegrationsPreferencesBaseViewController::importFile(const QString& path)
{
    QString error;
    // Only files of the integration type: the picker offers no others, and an opened file is
    // taken by its extension.
    CustomIntegration* integration = hasIntegrationSuffix(path) ? m_registry->importIntegration(path, &error) : nullptr;
    if (integration)
        return integration;
    ZRLog(QStringLiteral("Could not import integration from ") + path + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    ZRAlert alert;
    alert.messageText = Localized("Could not import integration.");
    alert.informativeText = Localized("Please verify that the file is in correct format.");
    alert.addOKButton();
    ZRAlertPresenter::shared().runModal(alert);
    return nullptr;
}

CustomIntegration* ZRCustomIntegrationsPreferencesBaseViewController::importFromFilePanel()
{
    const std::optional<QString> path = filePanel()(alertWindow(), Panel::Open, QString());
    // Cancelling gives null without an alert, so a caller cannot tell it from a failed import by
    // the result.
    return path ? importFile(*path) : nullptr;
}

QString ZRCustomIntegrationsPreferencesBaseViewController::proposedFileName(const QString& integrationName)
{
    QString name = integrationName;
    // Slashes and null characters cannot be in a file name on Unix systems, so each becomes a
    // dash: "in/out" is proposed as "in-out.tkci".
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QChar(0), QLatin1Char('-'));
    // Trims the ends and folds runs of whitespace before the dots are looked at, so that " .notes"
    // is seen to start with a dot and becomes "notes".
    name = name.simplified();
    // A leading dot would make the file hidden on Unix systems.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Cut before the suffix is added, so the suffix always survives; the limit counts UTF-16
    // units.
    name.truncate(200);
    // Reached by an empty name and by one made only of dots or spaces, such as "...".
    if (name.isEmpty())
        name = Localized("Untitled");
    return name + QLatin1Char('.') + fileSuffix;
}

void ZRCustomIntegrationsPreferencesBaseViewController::exportIntegration(CustomIntegration* integration)
{
    if (!integration)
        return;
    std::optional<QString> path = filePanel()(alertWindow(), Panel::Save, proposedFileName(integration->name()));
    // A replacement panel may answer with an empty string instead of no value; both count as
    // cancelled.
    if (!path || path->isEmpty())
        return;
    // Import accepts only this suffix, so an export without it could not be read back.
    // "report.txt" becomes "report.txt.tkci", while "report.TKCI" stays as it is.
    if (!hasIntegrationSuffix(*path))
        *path += QLatin1Char('.') + fileSuffix;
    QString error;
    // Success is silent; only a failed write goes on to the log and the alert.
    if (ZRPropertyList::writeXMLFile(*path, integration->dictionaryRepresentation(), &error))
        return;
    ZRLog(QStringLiteral("Could not export the integration to ") + *path + QStringLiteral(": ") + error);
    ZRAlert alert;
    alert.messageText = Localized("The file \"%1\" could not be saved.").arg(QFileInfo(*path).fileName());
    alert.informativeText = error;
    alert.style = ZRAlert::Style::Critical;
    alert.addOKButton();
    ZRAlertPresenter::shared().runModal(alert);
}

CustomIntegrationOnlineRegistryBrowserViewController* ZRCustomIntegrationsPreferencesBaseViewController::showRegistryBrowser()
{
    auto* browser = new CustomIntegrationOnlineRegistryBrowserViewController(this, CustomIntegrationsOnlineRegistry::shared(), *m_registry);
    // The browser deletes itself when closed, so the returned pointer is good only while it is
    // open.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    // Changes made in the browser reach the pane through this reload, not through a result on
    // closing.
    connect(browser, &CustomIntegrationOnlineRegistryBrowserViewController::integrationsChanged, this, &ZRCustomIntegrationsPreferencesBaseViewController::reload);
    browser->open();
    return browser;
}

void ZRCustomIntegrationsPreferencesBaseViewController::showCustomIntegrationImportSelecting(const CustomIntegrationsOnlineRegistry::Entry& entry)
{
    // Each call opens a new browser and hands it the entry, which it holds until its refresh.
    showRegistryBrowser()->setSelectEntryAfterRefresh(entry);
}

void ZRCustomIntegrationsPreferencesBaseViewController::showSubmission(CustomIntegration* integration)
{
    if (!integration)
        return;
    auto* sheet = new CustomIntegrationSubmissionViewController(integration, this);
    // Nothing here keeps the sheet, so closing it must also free it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

QColor ZRCustomIntegrationsPreferencesBaseViewController::validityColor(bool valid)
{
    // The green is scaled to 70 percent, 0.78 becoming 0.546, which darkens it; the red is used at
    // full strength.
    return valid ? QColor::fromRgbF(0.204f * 0.7f, 0.78f * 0.7f, 0.349f * 0.7f) : QColor::fromRgbF(1.0f, 0.231f, 0.188f);
}

void ZRCustomIntegrationsPreferencesBaseViewController::showHelp()
{
    HelpBookManager::shared().openPage(QStringLiteral("custom_integrations"), QStringLiteral("html"));
}
