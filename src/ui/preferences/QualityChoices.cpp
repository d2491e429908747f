/*
 * Holds the one list of quality titles and values, fills combo boxes from it and finds a row again
 * by its stored value rather than by its position.
 */
#include "QualityChoices.h"

#include "ZRCore/ZRLocalization.h"

#include <QComboBox>

QList<std::pair<QString, ZRQualitySelectionPreference>> QualityChoices::all()
{
    using Quality = ZRQualitySelectionPreference;
    return {
        { Localized("Best available"), Quality::Best }, { Localized("4K (2160p)"), Quality::UHD4K },
        { Localized("1080p"), Quality::FullHD }, { Localized("720p"), Quality::HD }, { Localized("480p"), Quality::SD480 },
        { Localized("360p"), Quality::SD360 }, { Localized("240p"), Quality::SD240 }, { Localized("144p"), Quality::SD144 },
        { Localized("Ask when there is a choice"), Quality::Ask }, { Localized("Custom size limit"), Quality::CustomSizeLimit },
    };
}

// Appends without clearing, so filling the same box twice would double the entries.
void QualityChoices::fill(QComboBox* popUp)
{
    for (const auto& [title, quality] : all())
        popUp->addItem(title, int(quality));
}

bool QualityChoices::select(QComboBox* popUp, ZRQualitySelectionPreference quality)
{
    // In a freshly filled box Quality::HD finds row 3; an unknown value leaves the current row
    // untouched.
    const int index = popUp->findData(int(quality));
    if (index >= 0)
        popUp->setCurrentIndex(index);
    return index >= 0;
}
