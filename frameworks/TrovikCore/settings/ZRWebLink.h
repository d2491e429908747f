#pragma once

#include <QUrl>

// The engine fetches http and https links only: file:, data: and the like would hand local
// files or other protocols to whatever road a link arrived by, the saved queue included.
namespace ZRWebLink {
bool isWebLink(const QUrl& url);
}
