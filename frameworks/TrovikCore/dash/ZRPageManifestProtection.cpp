/*
 * Judges a manifest from its bytes alone: HLS goes through the playlist parser, DASH through a
 * streaming scan that stops at the first sign of protection. Input that fails to parse before such
 * a sign appears counts as unprotected.
 */
#include "TrovikCore/dash/ZRPageManifestProtection.h"

#include "TrovikCore/hls/ZRHLSPlaylist.h"

#include <QXmlStreamReader>

bool ZRPageManifestProtection::isProtectedHLS(const QByteArray& playlist)
{
    const std::optional<ZRHLSPlaylist> parsed = ZRHLSPlaylist::parse(playlist, QUrl());
    return parsed && parsed->isProtected;
}

bool ZRPageManifestProtection::isProtectedDASH(const QByteArray& manifest)
{
    // QXmlStreamReader expands no external entities; the manifest is read only as far as needed.
    QXmlStreamReader reader(manifest);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("ContentProtection"))
            return true;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            // The namespace is tested as well as the prefix, since a manifest may bind the same
            // namespace to another prefix.
            if (attribute.prefix() == QLatin1String("cenc") || attribute.namespaceUri().contains(QLatin1String("urn:mpeg:cenc")))
                return true;
        }
    }
    return false;
}
