/*
 * Builds a page that only informs and links out: its two left-hand buttons open the maker's trial
 * and purchase pages, and no setting is changed here. Back and Done both stand on the right and go
 * through the base class to the page delegate.
 */
#include "VantileOfferViewController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRMakerWebPages.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VantileOfferViewController::VantileOfferViewController(QWidget* parent)
    : ZRIntroPageViewController(Localized("Convert with Vantile"),
        Localized("Vantile converts your downloads for any device, and Trovik can hand every finished download to it."), parent)
{
    _detailLabel = new QLabel(Localized("Choose \"Vantile\" after downloading in the Postprocessing settings, and pick one of its presets."), this);
    _detailLabel->setWordWrap(true);
    contentLayout()->addWidget(_detailLabel);
    _downloadFreeTrialButton = addButton(Localized("Download Free Trial..."), &VantileOfferViewController::downloadFreeTrial, false);
    _buyOrInstallButton = addButton(Localized("Buy Vantile..."), &VantileOfferViewController::buyOrInstall, false);
    addButton(Localized("Back"), &ZRIntroPageViewController::previous);
    // Added last on the right, so it takes over the default role that Back received a line
    // earlier.
    addButton(Localized("Done"), &ZRIntroPageViewController::next);
}

void VantileOfferViewController::buyOrInstall() { ZRMakerWebPages::open(ZRMakerWebPages::vantilePurchasePage); }

void VantileOfferViewController::downloadFreeTrial() { ZRMakerWebPages::open(ZRMakerWebPages::vantileTrialPage); }
