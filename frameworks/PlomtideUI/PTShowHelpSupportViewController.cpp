/*
 * Fills the page with one wrapped text and a button that opens the help's index page, using the
 * layout and the sending controls it inherits from the base class.
 */
#include "PlomtideUI/PTShowHelpSupportViewController.h"

#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PTShowHelpSupportViewController::PTShowHelpSupportViewController(QWidget* parent)
    : PTReportSendingViewController(parent)
{
    auto* text = new QLabel(Localized("Most questions are answered in the help: how to download from a site that needs a login, "
                                      "where files go, what each setting does."),
        this);
    text->setWordWrap(true);
    auto* showHelp = new QPushButton(Localized("Show Help..."), this);
    connect(showHelp, &QPushButton::clicked, this,
        [] { HelpBookManager::shared().openPage(QStringLiteral("index"), QStringLiteral("html")); });
    auto* row = new QHBoxLayout;
    row->addWidget(showHelp);
    // The stretch takes the spare width, so the button keeps its own size at the leading edge.
    row->addStretch();
    contentLayout()->addWidget(text);
    contentLayout()->addLayout(row);
    contentLayout()->addStretch();
    // This page has no report to send, so the base class's sending controls are hidden.
    setSendingControlsVisible(false);
}

QString PTShowHelpSupportViewController::pageTitle() const { return Localized("Help"); }
