/*
 * Builds the pane's controls and ties them to the shared update provider. The constructor lays out
 * the widgets and connects them, loadPreferences fills the check box from the provider, a click on
 * the box writes the new choice back, and the button asks the provider for a check. The view keeps
 * no copy of the setting beyond the state of the check box.
 */
#include "ZRUpdatesViewController.h"

#include "Updating/HVUpdateProvider.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ZRUpdatesViewController::ZRUpdatesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _checkForUpdatesButton = new QCheckBox(Localized("Check for updates automatically"), this);
    _checkForUpdatesButton->setObjectName(QStringLiteral("_checkForUpdatesButton"));
    auto* check = new QPushButton(Localized("Check Now"), this);
    check->setObjectName(QStringLiteral("checkForUpdatesButton"));
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(check);
    checkRow->addStretch(1);
    auto* note = new QLabel(Localized("Trovik only tells you when a newer version is out; updates are installed with the "
                                      "system's packages."),
        this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(Localized("Updates:"), _checkForUpdatesButton);
    form->addRow(QString(), checkRow);
    form->addRow(QString(), note);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    setMinimumWidth(600);

    // clicked fires for the user's clicks but not for setChecked, so loadPreferences can fill the
    // box without writing the same value back.
    connect(_checkForUpdatesButton, &QCheckBox::clicked, this, [this] {
        const bool on = _checkForUpdatesButton->checkState() == Qt::Checked;
        // The flag is captured by value, so the work handed to perform needs neither this view nor
        // its check box.
        ZRPreferences::shared().perform([on] { HVUpdateProvider::shared().setAutomaticallyChecksForUpdates(on); });
    });
    connect(check, &QPushButton::clicked, this, &ZRUpdatesViewController::checkForUpdates);
}

QString ZRUpdatesViewController::paneName() const { return Localized("Updates"); }

QIcon ZRUpdatesViewController::paneIcon() const
{
    // The style's down arrow stands in when the icon theme has no icon of this name.
    return QIcon::fromTheme(QStringLiteral("system-software-update"), QApplication::style()->standardIcon(QStyle::SP_ArrowDown));
}

void ZRUpdatesViewController::loadPreferences()
{
    _checkForUpdatesButton->setChecked(HVUpdateProvider::shared().automaticallyChecksForUpdates());
}

void ZRUpdatesViewController::checkForUpdates() { HVUpdateProvider::shared().checkForUpdates(true); }
