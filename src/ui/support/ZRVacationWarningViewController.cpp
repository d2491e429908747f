#include "ui/support/ZRVacationWarningViewController.h"

#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

ZRVacationWarningViewController::ZRVacationWarningViewController(const PTSupportDialogWindowController::DateRange& dateRange, QWidget* parent)
    : QWidget(parent)
{
    // The range ends at midnight; the last day away is the one before.
    const QLocale locale;
    m_text = Localized("I am on vacation from %1 to %2. Reports and messages are welcome, but replies will take longer than usual. "
                       "Many answers are in the help meanwhile.")
                 .arg(locale.toString(dateRange.start.date(), QLocale::LongFormat),
                     locale.toString(dateRange.end.addMSecs(-1).date(), QLocale::LongFormat));
    auto* label = new QLabel(m_text, this);
    label->setWordWrap(true);
    auto* help = new QPushButton(Localized("Show Help..."), this);
    connect(help, &QPushButton::clicked, this, &ZRVacationWarningViewController::showHelp);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 1);
    layout->addWidget(help, 0, Qt::AlignTop);
}

QString ZRVacationWarningViewController::text() const { return m_text; }

void ZRVacationWarningViewController::showHelp() { HelpBookManager::shared().openPage(QStringLiteral("index"), QStringLiteral("html")); }
