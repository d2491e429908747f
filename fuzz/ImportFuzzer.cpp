// Import files as opened or dropped: read, then made into downloads. Built once per format,
// with IMPORT_FILE_NAME naming the file (and so the reader).
#include "FuzzSupport.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRBuiltInDownloaders.h"
#include "ui/import/ImportFromFileParser.h"
#include "ui/import/URLToImport.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (FuzzSupport::setUp(), registerBuiltInDownloaders(), true);
    (void)ready;
    const QString path = FuzzSupport::writeFile(QStringLiteral(IMPORT_FILE_NAME), FuzzSupport::bytes(data, size));
    const ImportFromFileViewController::Parser::Result result = ImportFromFileViewController::Parser(QUrl::fromLocalFile(path)).parse();
    for (const ImportFromFileViewController::URLToImport& record : result.records) {
        FUZZ_CHECK(!record.title.isEmpty(), record.url.toString());
        const std::unique_ptr<ZRDownloader> downloader = record.preparedDownloader();
        (void)downloader;
    }
    return 0;
}
