#include "TrovikCore/web/ZRPathUtilities.h"

#include "TrovikCore/web/ZRWebResource.h"

bool ZRPathUtilities::isDirectFile(const QUrl& url) { return ZRWebResource::kindOfURL(url) == ZRWebResource::Kind::DirectMedia; }
