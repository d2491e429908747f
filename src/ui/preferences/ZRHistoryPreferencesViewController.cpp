/*
 * Builds a settings pane with one stored checkbox and two buttons that erase history. A click on
 * the checkbox writes the duplicate-skipping setting at once, and loadPreferences copies the
 * stored value back into the box. Both buttons go through the same modal question before anything
 * is deleted: one then empties the download records, the other the history kept by the guided
 * browser controller. The pane holds no copy of either history, so there is nothing to refresh
 * after clearing.
 */
#include "ZRHistoryPreferencesViewController.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
using E = ZREnginePreferences;
} // namespace

ZRHistoryPreferencesViewController::ZRHistoryPreferencesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _skipDuplicatesButton = new QCheckBox(Localized("Skip links that are already in the download history"), this);
    _skipDuplicatesButton->setObjectName(QStringLiteral("_skipDuplicatesButton"));
    auto* clear = new QPushButton(Localized("Clear Download History..."), this);
    clear->setObjectName(QStringLiteral("clearDownloadHistoryButton"));
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(clear);
    clearRow->addStretch(1);
    auto* clearBrowsing = new QPushButton(Localized("Clear User-Guided Extraction History..."), this);
    clearBrowsing->setObjectName(QStringLiteral("clearUserGuidedExtractionHistoryButton"));
    auto* browsingRow = new QHBoxLayout;
    browsingRow->addWidget(clearBrowsing);
    browsingRow->addStretch(1);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Localized("Downloads:"), _skipDuplicatesButton);
    form->addRow(Localized("History:"), clearRow);
    form->addRow(QString(), browsingRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    setMinimumWidth(600);

    // Listens to clicked rather than toggled: clicked comes from the user only, so the setChecked
    // call in loadPreferences does not write the setting back.
    connect(_skipDuplicatesButton, &QCheckBox::clicked, this, [this] {
        ZRPreferences::shared().perform([this] { E::skipDuplicateDownloads.set(_skipDuplicatesButton->checkState() == Qt::Checked); });
    });
    connect(clear, &QPushButton::clicked, this, &ZRHistoryPreferencesViewController::clearDownloadHistory);
    connect(clearBrowsing, &QPushButton::clicked, this, &ZRHistoryPreferencesViewController::clearUserGuidedExtractionHistory);
}

QString ZRHistoryPreferencesViewController::paneName() const { return Localized("History"); }

QIcon ZRHistoryPreferencesViewController::paneIcon() const
{
    // The style's standard icon is the fallback for desktops whose icon theme lacks this name.
    return QIcon::fromTheme(QStringLiteral("document-open-recent"), QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
}

void ZRHistoryPreferencesViewController::loadPreferences() { _skipDuplicatesButton->setChecked(E::skipDuplicateDownloads.get()); }

namespace {
// Returns true only for the "Clear" button; every other response counts as a refusal.
bool confirmClearing()
{
    ZRAlert alert;
    alert.messageText = Localized("Do you really want to clear all history?");
    alert.informativeText = Localized("This action cannot be undone.");
    // The order of the buttons matters: Cancel is added first and "Clear" second, which is why the
    // result is compared with ZRAlertSecondButtonReturn. Swapping them would make Cancel erase the
    // history.
    alert.addCancelButton();
    alert.buttons.append(Localized("Clear"));
    alert.style = ZRAlert::Style::Critical;
    return ZRAlertPresenter::shared().runModal(alert).response == ZRAlertSecondButtonReturn;
}
} // namespace

void ZRHistoryPreferencesViewController::clearUserGuidedExtractionHistory()
{
    if (confirmClearing())
        DIRUvuz::shared().historyController.clearAll();
}

void ZRHistoryPreferencesViewController::clearDownloadHistory()
{
    if (!confirmClearing())
        return;
    // A failed removal is only logged; the user gets no message.
    if (!ZRCompletedDownloadsController::shared().removeAllRecords())
        ZRLog(QStringLiteral("The download history could not be cleared"));
}
