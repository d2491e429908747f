/*
 * Handles the browser window's options and the warning bar for pages that a downloader already
 * supports. _restoreOptions() copies the stored options into the web view, the resource processor
 * and the popover's controls; after that each control's slot stores the new value, passes it on
 * and, where the page depends on it, loads the page again. Options are shared through DIRUvuz,
 * while the agent in use belongs to this window's web view and can differ from the stored one.
 * buildOptionsControls() has to run first, as the other methods use the widgets it makes.
 */
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCore/ZRUserAgent.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEOptionsPopover.h"
#include "ui/guided_extraction/ZRUGESupportedSiteWarningView.h"
#include "ui/util/ZRIntakeEngine.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The browser's options are written whole: read, one field changed, written back.
template <typename Change>
DIRUvuz::Options changeOptions(Change change)
{
    // Works on a copy, and returns it so that a caller can apply exactly the value that was just
    // stored.
    DIRUvuz::Options options = DIRUvuz::shared().options();
    change(options);
    DIRUvuz::shared().setOptions(options);
    return options;
}
} // namespace

void ZRGuidedExtractionWindowController::buildOptionsControls(QHBoxLayout* toolbar, QVBoxLayout* windowLayout)
{
    QWidget* bar = toolbar->parentWidget();
    m_muteButton = new ZRBadgedButton(Localized("Toggle Mute"), QStringLiteral("audio-volume-high"), bar);
    m_optionsButton = new QToolButton(bar);
    m_optionsButton->setText(Localized("Options"));
    m_optionsButton->setToolTip(Localized("Options"));
    m_optionsButton->setAccessibleName(Localized("Options"));
    m_optionsButton->setAutoRaise(true);
    m_optionsButton->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
    // An icon theme may lack this icon; the button then shows its text instead of being blank.
    m_optionsButton->setToolButtonStyle(m_optionsButton->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // Just after the address field: the mute and options buttons belong to the page.
    const int afterAddress = toolbar->indexOf(m_addressTextField) + 1;
    // With the address field at index 3, the mute button goes to 4 and the options button to 5.
    // The order of the two calls matters, since the second index counts the button just inserted.
    toolbar->insertWidget(afterAddress, m_muteButton);
    toolbar->insertWidget(afterAddress + 1, m_optionsButton);

    m_optionsPopover = new ZRUGEOptionsPopover(m_window.get());
    m_supportedSiteWarningView = new ZRUGESupportedSiteWarningView(m_window.get());
    windowLayout->addWidget(m_supportedSiteWarningView);

    connect(m_muteButton, &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::toggleMute);
    connect(m_optionsButton, &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::showOptionsPopover);
    connect(m_optionsPopover->userAgentSegmentedControl(), &QButtonGroup::idClicked, this, &ZRGuidedExtractionWindowController::toggleUserAgent);
    connect(m_optionsPopover->customUserAgentTextField(), &QLineEdit::editingFinished, this,
        &ZRGuidedExtractionWindowController::customUserAgentDidChange);
    // The action carries its row in the preset list, put there by _fillUserAgentPresets(). That
    // method clears and refills the same menu, so this connection outlives a refill.
    connect(m_optionsPopover->customUserAgentsPopUpButton()->menu(), &QMenu::triggered, this,
        [this](QAction* action) { changeCustomUserAgent(action->data().toInt()); });
    // The check boxes use clicked, which setChecked() does not emit, so restoring or correcting a
    // box from code neither stores an option nor reloads the page.
    connect(m_optionsPopover->collapseHLSItemsCheckBox(), &QCheckBox::clicked, this, &ZRGuidedExtractionWindowController::toggleCollapseHLSItems);
    connect(m_optionsPopover->enablePopupWindowsCheckBox(), &QCheckBox::clicked, this,
        &ZRGuidedExtractionWindowController::togglePopupWindowsEnabled);
    connect(m_optionsPopover->includeCompatibilityLayerButton(), &QCheckBox::clicked, this,
        &ZRGuidedExtractionWindowController::toggleIncludeCompatibilityLayerEnabled);
    connect(m_supportedSiteWarningView->addCurrentLinkButton(), &QPushButton::clicked, this,
        &ZRGuidedExtractionWindowController::addCurrentLinkToQueue);
    connect(m_supportedSiteWarningView->hideButton(), &QPushButton::clicked, this, &ZRGuidedExtractionWindowController::hideWarning);
    connect(m_supportedSiteWarningView->dontShowAgainButton(), &QPushButton::clicked, this,
        &ZRGuidedExtractionWindowController::dontShowWarningAgain);
    connect(m_supportedSiteWarningView->moreInformationButton(), &QPushButton::clicked, this,
        &ZRGuidedExtractionWindowController::showMoreWarningInformation);
}

void ZRGuidedExtractionWindowController::_restoreOptions()
{
    // This is a copy taken at the start: the agent changes stored below don't alter it, and the
    // comparisons still see the setting as it was.
    const DIRUvuz::Options options = DIRUvuz::shared().options();
    // A stored agent from an edited settings file must not carry a line break into a header.
    // Nothing stored yet is the default agent.
    QString stored = ZRUserAgent::withoutControlCharacters(options.userAgent);
    if (stored.isEmpty())
        stored = ZRUserAgent::defaultAgent().string;
    // Must come before the switch, because the custom case fills its text field from the agent the
    // web view reports.
    webViewProvider()->setUserAgent(stored);
    // The Safari presets stand for the two defaults: this window keeps the stored one, later
    // windows use the default.
    switch (ZRUserAgent::family(stored)) {
    case ZRUserAgent::Family::Desktop:
        // Compares the setting as stored, not the cleaned text, so one that was empty or held
        // control characters is replaced too. The web view already has its agent and isn't
        // touched.
        if (options.userAgent != ZRUserAgent::defaultAgent().string)
            changeOptions([](DIRUvuz::Options& changed) { changed.userAgent = ZRUserAgent::defaultAgent().string; });
        break;
    case ZRUserAgent::Family::Mobile:
        if (options.userAgent != ZRUserAgent::defaultMobile().string)
            changeOptions([](DIRUvuz::Options& changed) { changed.userAgent = ZRUserAgent::defaultMobile().string; });
        m_optionsPopover->setSelectedSegment(ZRUGEOptionsPopover::MobileAgent);
        m_optionsPopover->customUserAgentContainer()->hide();
        break;
    case ZRUserAgent::Family::Other:
        // Differs only when cleaning took something out or the default filled an empty setting;
        // otherwise nothing is written.
        if (stored != options.userAgent)
            changeOptions([&](DIRUvuz::Options& changed) { changed.userAgent = stored; });
        m_optionsPopover->setCustomUserAgentText(webViewProvider()->userAgent());
        m_optionsPopover->setSelectedSegment(ZRUGEOptionsPopover::CustomAgent);
        m_optionsPopover->customUserAgentContainer()->show();
        break;
    }
    webViewProvider()->setIncludesCompatibilityLayer(options.includesCompatibilityLayer);
    m_optionsPopover->includeCompatibilityLayerButton()->setChecked(options.includesCompatibilityLayer);
    // Pop-up windows have a preference of their own and aren't part of the options copied above.
    m_optionsPopover->enablePopupWindowsCheckBox()->setChecked(DIRUvuz::arePopupWindowsEnabledInUserGuidedExtraction.get());
    m_optionsPopover->collapseHLSItemsCheckBox()->setChecked(options.collapsesHLSItems);
    m_resourceProcessor->setCollapsesHLSItems(options.collapsesHLSItems);
    webViewProvider()->setMuted(options.isMuted);
    // Reads the shared options itself, so it needs no argument and gives the same icon here as
    // after a click.
    _updateMuteButton();
    _fillUserAgentPresets();
}

void ZRGuidedExtractionWindowController::_fillUserAgentPresets()
{
    QMenu* menu = m_optionsPopover->customUserAgentsPopUpButton()->menu();
    // Clearing first keeps the presets from being listed twice when the menu is filled again.
    menu->clear();
    const QList<ZRUserAgent::Preset>& presets = ZRUserAgent::presets();
    for (int row = 0; row < presets.size(); ++row)
        menu->addAction(QString::fromLatin1(presets[row].title))->setData(row);
}

void ZRGuidedExtractionWindowController::showOptionsPopover() { m_optionsPopover->showRelativeTo(m_optionsButton); }

void ZRGuidedExtractionWindowController::_setUserAgent(const QString& agent)
{
    // Both the web view and the stored options get the cleaned text, so customUserAgentDidChange()
    // can later compare its own cleaned text with the agent in use.
    const QString cleaned = ZRUserAgent::withoutControlCharacters(agent);
    webViewProvider()->setUserAgent(cleaned);
    changeOptions([&](DIRUvuz::Options& options) { options.userAgent = cleaned; });
    // Comes last, so that the page is requested with the new agent.
    webViewProvider()->reload();
}

void ZRGuidedExtractionWindowController::toggleUserAgent()
{
    QString agent;
    switch (m_optionsPopover->selectedSegment()) {
    case ZRUGEOptionsPopover::DefaultAgent:
        agent = ZRUserAgent::defaultAgent().string;
        m_optionsPopover->customUserAgentContainer()->hide();
        break;
    case ZRUGEOptionsPopover::MobileAgent:
        agent = ZRUserAgent::defaultMobile().string;
        m_optionsPopover->customUserAgentContainer()->hide();
        break;
    default:
        // Custom starts from the agent in use: coming from the mobile segment, the field opens
        // with the mobile agent ready to edit. The text is then read back from the field.
        m_optionsPopover->setCustomUserAgentText(webViewProvider()->userAgent());
        agent = m_optionsPopover->customUserAgentTextField()->text();
        m_optionsPopover->customUserAgentContainer()->show();
        break;
    }
    // Showing or hiding the custom agent's container changes the space the popover needs.
    m_optionsPopover->adjustSize();
    _setUserAgent(agent);
}

void ZRGuidedExtractionWindowController::changeCustomUserAgent(int presetRow)
{
    const QList<ZRUserAgent::Preset>& presets = ZRUserAgent::presets();
    // The row comes from a menu action's data, so it is checked before it is used as an index.
    if (presetRow < 0 || presetRow >= presets.size())
        return;
    const QString agent = presets[presetRow].agent;
    m_optionsPopover->setCustomUserAgentText(agent);
    _setUserAgent(agent);
}

void ZRGuidedExtractionWindowController::customUserAgentDidChange()
{
    QLineEdit* field = m_optionsPopover->customUserAgentTextField();
    // Committing the same text again (focus leaving the field) reloads nothing.
    const QString cleaned = ZRUserAgent::withoutControlCharacters(field->text());
    // Shows the user the text that will really be sent. setText() doesn't emit editingFinished, so
    // this slot isn't entered again.
    if (cleaned != field->text())
        field->setText(cleaned);
    // Compared with this window's agent rather than the stored one, as _restoreOptions() can leave
    // the two different. An empty text is let through; the next restore turns it into the default
    // agent.
    if (cleaned == webViewProvider()->userAgent())
        return;
    _setUserAgent(cleaned);
}

void ZRGuidedExtractionWindowController::toggleCollapseHLSItems()
{
    // The stored flag is flipped rather than copied from the box, and the box is then set from the
    // result, so the two agree even if the flag was changed elsewhere in the meantime.
    const DIRUvuz::Options options = changeOptions([](DIRUvuz::Options& changed) { changed.collapsesHLSItems = !changed.collapsesHLSItems; });
    m_optionsPopover->collapseHLSItemsCheckBox()->setChecked(options.collapsesHLSItems);
    m_resourceProcessor->setCollapsesHLSItems(options.collapsesHLSItems);
    webViewProvider()->reload();
}

void ZRGuidedExtractionWindowController::toggleMute()
{
    const DIRUvuz::Options options = changeOptions([](DIRUvuz::Options& changed) { changed.isMuted = !changed.isMuted; });
    // Muting takes effect on the running page, so unlike the agent it needs no reload.
    webViewProvider()->setMuted(options.isMuted);
    _updateMuteButton();
}

void ZRGuidedExtractionWindowController::_updateMuteButton()
{
    const bool muted = DIRUvuz::shared().options().isMuted;
    m_muteButton->setSymbolName(muted ? QStringLiteral("audio-volume-muted") : QStringLiteral("audio-volume-high"));
}

void ZRGuidedExtractionWindowController::togglePopupWindowsEnabled()
{
    // Here the box is the source: a click has already changed its state by the time the slot runs.
    const bool enabled = m_optionsPopover->enablePopupWindowsCheckBox()->isChecked();
    ZRPreferences::shared().perform([enabled] { DIRUvuz::arePopupWindowsEnabledInUserGuidedExtraction.set(enabled); });
    webViewProvider()->reload();
}

void ZRGuidedExtractionWindowController::toggleIncludeCompatibilityLayerEnabled()
{
    const bool included = m_optionsPopover->includeCompatibilityLayerButton()->isChecked();
    changeOptions([included](DIRUvuz::Options& options) { options.includesCompatibilityLayer = included; });
    webViewProvider()->setIncludesCompatibilityLayer(included);
    // The page starts again from its address, as typed.
    go();
}

void ZRGuidedExtractionWindowController::_setSupportedSiteWarningViewHidden(bool hidden)
{
    // A hidden widget is out of the accessibility tree with all its children.
    m_supportedSiteWarningView->setVisible(!hidden);
}

bool ZRGuidedExtractionWindowController::isSupportedSiteWarningShown() const
{
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the window around it isn't on screen. Before the bar is built the answer is false.
    return m_supportedSiteWarningView && !m_supportedSiteWarningView->isHidden();
}

void ZRGuidedExtractionWindowController::_decideSupportedSiteWarning(const std::optional<QUrl>& url)
{
    // No address, or one that no downloader class claims, gives null and so no warning. A class
    // can also opt out with hidesSupportedSiteWarning.
    const ZRDownloaderClass* kind = url ? ZRDownloader::downloaderClass(*url) : nullptr;
    if (!kind || kind->hidesSupportedSiteWarning) {
        _setSupportedSiteWarningViewHidden(true);
        return;
    }
    if (ZRPreferences::shared().boolean(QString::fromLatin1(dontShowWarningKey), false)) {
        ZRLog(QStringLiteral("Will not be showing a warning as it's suppressed by the user."));
        _setSupportedSiteWarningViewHidden(true);
        return;
    }
    // The address can be dereferenced here, since a class was found only if there was one.
    ZRLog(QStringLiteral("URL ") + url->toString() + QStringLiteral(" is supported by ") + kind->name + QStringLiteral(", will be showing a warning."));
    _setSupportedSiteWarningViewHidden(false);
}

void ZRGuidedExtractionWindowController::hideWarning() { _setSupportedSiteWarningViewHidden(true); }

void ZRGuidedExtractionWindowController::dontShowWarningAgain()
{
    ZRPreferences::shared().perform([] { ZRPreferences::shared().setBoolean(QString::fromLatin1(dontShowWarningKey), true); });
    _setSupportedSiteWarningViewHidden(true);
}

void ZRGuidedExtractionWindowController::showMoreWarningInformation()
{
    HelpBookManager::shared().openPage(QStringLiteral("overview"), QStringLiteral("html"));
}

void ZRGuidedExtractionWindowController::addCurrentLinkToQueue()
{
    // The bar goes even if no downloader turns up below.
    _setSupportedSiteWarningViewHidden(true);
    // Asks for the address at the moment of the click, so it is the page now on show that gets
    // queued, even if the warning was decided for an earlier one.
    const std::optional<QUrl> url = webViewProvider()->url();
    const ZRDownloaderClass* kind = url ? ZRDownloader::downloaderClass(*url) : nullptr;
    if (!kind)
        return;
    ZRIntakeEngine::shared().addDownloaders({ kind->make(*url, ZRDownloadQualities::empty()) });
}
