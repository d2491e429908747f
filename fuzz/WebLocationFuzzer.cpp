// Web-location files dropped or pasted on the application; the link they hold goes to the
// engine, which decides whether it can download it.
#include "FuzzSupport.h"

#include "ui/util/ZRDragOperationProcessor.h"

#include <QMimeData>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const QString path = FuzzSupport::writeFile(QStringLiteral("link.webloc"), FuzzSupport::bytes(data, size));
    QMimeData pasteboard;
    pasteboard.setUrls({ QUrl::fromLocalFile(path) });
    const std::optional<QList<QUrl>> links = ZRDragOperationProcessor().extractURLs(&pasteboard);
    if (links)
        for (const QUrl& link : *links)
            FUZZ_CHECK(link.isValid(), link.toString());
    return 0;
}
