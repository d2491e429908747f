/*
 * Provides the frame shared by the assistant's pages: heading and text on top, a content area that
 * subclasses fill, and a button row at the bottom. Button clicks end in small methods that pass
 * the request to the delegate, so a page never decides which page follows.
 */
#include "ZRIntroPageViewController.h"

#include "ZRIntroPageControllerDelegate.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRMakerWebPages.h"

#include <cstdlib>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZRIntroPageViewController::ZRIntroPageViewController(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    heading->setWordWrap(true);
    auto* intro = new QLabel(text, this);
    intro->setWordWrap(true);
    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    m_leading = new QHBoxLayout;
    m_trailing = new QHBoxLayout;
    // The stretch between the two inner layouts keeps them at opposite edges, however many buttons
    // addButton puts in either.
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(m_leading);
    buttons->addStretch(1);
    buttons->addLayout(m_trailing);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 20);
    layout->setSpacing(14);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addLayout(m_content);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void ZRIntroPageViewController::next()
{
    if (pageControllerDelegate)
        pageControllerDelegate->pageViewControllerDidRequestNextPage(this);
}

void ZRIntroPageViewController::previous()
{
    if (pageControllerDelegate)
        pageControllerDelegate->pageViewControllerDidRequestPreviousPage(this);
}

void ZRIntroPageViewController::skip()
{
    if (pageControllerDelegate)
        pageControllerDelegate->pageViewControllerDidRequestSkip(this);
}

void ZRIntroPageViewController::openEULA() { ZRMakerWebPages::open(ZRMakerWebPages::eula); }

void ZRIntroPageViewController::exit()
{
    // Must come first: _Exit runs no destructors or atexit handlers, so nothing later would write
    // out pending preferences.
    ZRPreferences::shared().synchronize();
    std::_Exit(1);
}

QPushButton* ZRIntroPageViewController::button(const QString& title) const
{
    // Compares the text shown now, so callers pass the localized title, and a button renamed after
    // creation is found only under its new title. The result is null when none matches.
    for (QPushButton* candidate : findChildren<QPushButton*>()) {
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

QPushButton* ZRIntroPageViewController::addButton(const QString& title, bool trailing)
{
    auto* added = new QPushButton(title, this);
    (trailing ? m_trailing : m_leading)->addWidget(added);
    if (trailing) {
        // The search covers the whole page, including buttons in the content area, so exactly one
        // button on the page is left as default.
        for (QPushButton* other : findChildren<QPushButton*>())
            other->setDefault(false);
        added->setDefault(true);
    }
    return added;
}
