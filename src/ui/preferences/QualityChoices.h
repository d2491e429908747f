#pragma once

#include "TrovikCore/settings/ZREngineValues.h"

#include <QList>
#include <QString>
#include <utility>

class QComboBox;

// The quality choices of the settings, in menu order; every pop-up that picks the quality
// preference offers these, each item's data being the raw value.
class QualityChoices {
public:
    static QList<std::pair<QString, ZRQualitySelectionPreference>> all();
    static void fill(QComboBox* popUp);
    // Selects the item of `quality`; false when no item has it.
    static bool select(QComboBox* popUp, ZRQualitySelectionPreference quality);
};
