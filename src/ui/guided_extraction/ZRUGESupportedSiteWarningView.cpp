/*
 * Builds the notice strip: a wrapping text followed by four buttons in a row. The buttons are only
 * created here and reached through the accessors.
 */
#include "ui/guided_extraction/ZRUGESupportedSiteWarningView.h"

#include "ZRCore/ZRLocalization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ZRUGESupportedSiteWarningView::ZRUGESupportedSiteWarningView(QWidget* parent)
    : QFrame(parent)
{
    // The style sheet below selects by this name, so the two must change together; the selector
    // keeps the background and border off the buttons.
    setObjectName(QStringLiteral("supportedSiteWarning"));
    setAccessibleName(Localized("Supported Site"));
    // A warm strip that reads as a notice in light and dark themes alike.
    setStyleSheet(QStringLiteral("#supportedSiteWarning { background: #fbe7a1; border-bottom: 1px solid #d8b648; }"
                                 "#supportedSiteWarning QLabel { color: #3d3000; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    auto* text = new QLabel(Localized("Trovik supports this site by itself: add the page to the download queue directly "
                                      "instead of picking its files here."),
        this);
    // Wrapping lets a narrow window fold the text instead of being forced wider by it.
    text->setWordWrap(true);
    m_add = new QPushButton(Localized("Add to Queue"), this);
    m_hide = new QPushButton(Localized("Hide"), this);
    m_dontShowAgain = new QPushButton(Localized("Don't Show Again"), this);
    m_moreInformation = new QPushButton(Localized("More Information..."), this);
    m_add->setDefault(true);
    // The text takes the spare width, so the buttons keep their natural size at the end.
    layout->addWidget(text, 1);
    for (QPushButton* button : { m_add, m_hide, m_dontShowAgain, m_moreInformation })
        layout->addWidget(button);
}
