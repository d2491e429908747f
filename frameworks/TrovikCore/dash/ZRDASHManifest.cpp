#include "TrovikCore/dash/ZRDASHManifest.h"

#include "TrovikCore/dash/ZRPageManifestProtection.h"
#include "ZRCore/ZRTime.h"

#include <QXmlStreamReader>

std::optional<ZRDASHManifest> ZRDASHManifest::parse(const QByteArray& manifest)
{
    // QXmlStreamReader expands no external entities; only the root element is read here.
    QXmlStreamReader reader(manifest);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    if (reader.hasError() || reader.name() != QLatin1String("MPD"))
        return std::nullopt;
    ZRDASHManifest result;
    const QXmlStreamAttributes attributes = reader.attributes();
    result.duration = ZRTime::parseISO8601Duration(attributes.value(QLatin1String("mediaPresentationDuration")).toString());
    result.isProtected = ZRPageManifestProtection::isProtectedDASH(manifest);
    return result;
}
