#pragma once

#include "TrovikCore/settings/ZRError.h"

#include <QString>
#include <QUrl>

// One link of a processLinks call that did not become a download, and why.
struct ZRProcessedURL {
    QUrl url;
    ZRError error;
};
