/*
 * Builds an introduction page from a title, a text and three buttons handed to its base class.
 * Back and Continue go to the base class's own previous and next, so paging stays there; Learn
 * More just opens the article.
 */
#include "ZRWhatsNewPageViewController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRMakerWebPages.h"

#include <QLabel>
#include <QVBoxLayout>

ZRWhatsNewPageViewController::ZRWhatsNewPageViewController(QWidget* parent)
    : ZRIntroPageViewController(Localized("What's New in Trovik 4"),
        Localized("Trovik 4 brings a new queue with a grid of downloads, user-guided extraction in a built-in browser, "
                  "custom integrations for sites of your own and a history of everything you downloaded."),
        parent)
{
    addButton(Localized("Learn More..."), &ZRWhatsNewPageViewController::learnMore, false);
    addButton(Localized("Back"), &ZRIntroPageViewController::previous);
    addButton(Localized("Continue"), &ZRIntroPageViewController::next);
}

void ZRWhatsNewPageViewController::learnMore() { ZRMakerWebPages::open(ZRMakerWebPages::whatsNewArticle); }
