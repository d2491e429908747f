/*
 * Supplies the suffix list that decides which links count as copy-protected. _warnDRM in the
 * controller takes the host from the link field and looks for an entry it ends with. A hit raises
 * the warning, and in send it also stops the report, so adding an entry here closes reporting for
 * that site as well as warning about it. The list is fixed at build time and shares nothing with
 * the suspended hosts, which are fetched from the support server.
 */
#include "ui/support/ZRURLReportingController.h"

// Matched as plain suffixes of a link's host, in this order.
const QStringList& ZRURLReportingController::drmProtectedHosts()
{
    static const QStringList hosts {
        // Subscription video services
        QStringLiteral("netflix.com"), QStringLiteral("hulu.com"), QStringLiteral("disneyplus.com"),
        QStringLiteral("hbomax.com"), QStringLiteral("play.max.com"), QStringLiteral("primevideo.com"),
        QStringLiteral("tv.apple.com"), QStringLiteral("paramountplus.com"), QStringLiteral("peacocktv.com"),
        QStringLiteral("showtime.com"), QStringLiteral("starz.com"), QStringLiteral("crunchyroll.com"),
        QStringLiteral("funimation.com"), QStringLiteral("mubi.com"), QStringLiteral("curiositystream.com"),
        QStringLiteral("britbox.com"), QStringLiteral("discoveryplus.com"), QStringLiteral("sling.com"),
        QStringLiteral("fubo.tv"), QStringLiteral("philo.com"), QStringLiteral("vudu.com"),
        QStringLiteral("directv.com"), QStringLiteral("skyshowtime.com"), QStringLiteral("nowtv.com"),
        QStringLiteral("viaplay.com"), QStringLiteral("hotstar.com"), QStringLiteral("zee5.com"),
        QStringLiteral("sonyliv.com"), QStringLiteral("iq.com"), QStringLiteral("viki.com"),
        QStringLiteral("wetv.vip"), QStringLiteral("hayu.com"), QStringLiteral("shudder.com"),
        QStringLiteral("acorn.tv"), QStringLiteral("criterionchannel.com"), QStringLiteral("kanopy.com"),
        QStringLiteral("hoopladigital.com"), QStringLiteral("dazn.com"), QStringLiteral("amcplus.com"),
        QStringLiteral("stan.com.au"), QStringLiteral("binge.com.au"), QStringLiteral("crave.ca"),
        QStringLiteral("clarovideo.com"), QStringLiteral("netflix.com"),
        // Broadcasters' on-demand sites
        QStringLiteral("itv.com"), QStringLiteral("channel4.com"), QStringLiteral("my5.tv"),
        QStringLiteral("canalplus.com"), QStringLiteral("mycanal.fr"), QStringLiteral("joyn.de"),
        QStringLiteral("plus.rtl.de"), QStringLiteral("waipu.tv"), QStringLiteral("zattoo.com"),
        QStringLiteral("play.tv2.dk"), QStringLiteral("globoplay.globo.com"), QStringLiteral("tvnow.de"),
        // Music streaming
        QStringLiteral("spotify.com"),
        // Online courses
        QStringLiteral("udemy.com"), QStringLiteral("coursera.org"), QStringLiteral("skillshare.com"),
        QStringLiteral("masterclass.com"), QStringLiteral("pluralsight.com"), QStringLiteral("domestika.org"),
        // A shopping site's video pages
        QStringLiteral("amazon.com"), QStringLiteral("amazon.co.uk"), QStringLiteral("amazon.de"),
        QStringLiteral("amazon.fr"), QStringLiteral("amazon.it"), QStringLiteral("amazon.es"),
        QStringLiteral("amazon.ca"), QStringLiteral("amazon.co.jp"), QStringLiteral("amazon.com.au"),
        QStringLiteral("amazon.in"), QStringLiteral("amazon.com.mx"),
    };
    // Returned by reference without a copy, which is sound because the static list outlives its
    // callers.
    return hosts;
}
