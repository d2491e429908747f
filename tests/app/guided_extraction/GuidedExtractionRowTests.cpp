/*
 * Checks the parts of a single result row on their own: its texts, its details popover, the badge
 * on the links button and renaming. The widgets are built directly, without the extraction window,
 * and fed results made by the helpers below from fixed addresses, with no download started. Most
 * tests walk a table of inputs and expected texts, and the rename test also needs the fixture's
 * alerts to supply the user's answer.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRExtractedLinkDetailsViewController.h"
#include "ui/guided_extraction/ZRUGEDownloadActionsCellView.h"
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"

#include <QFontMetrics>
#include <QToolButton>

namespace {
// The page's address matters in two places: the row weighs the result's host against it, and the
// details show it as the referer.
UGEBrowserContext page(const char* url) { return { QUrl(QString::fromLatin1(url)), QStringLiteral("The page") }; }

// The length is written straight into the item. Zero stands for an unknown length, which the row
// leaves out and the details show as "n/a".
std::shared_ptr<UGEDirectDownloadItem> direct(const char* url, qint64 length, const char* pageURL = "https://www.example.com/watch")
{
    auto item = std::make_shared<UGEDirectDownloadItem>(new HTTPDirectDownloader(QUrl(QString::fromLatin1(url)), {}), page(pageURL));
    item->expectedContentLength = length;
    return item;
}

// The flag decides between "Root HLS Stream" and "HLS Stream" in the row's text.
std::shared_ptr<UGEHLSDownloadItem> hls(const char* url, bool isRoot)
{
    auto item = std::make_shared<UGEHLSDownloadItem>(new ZRHLSDownloader(QUrl(QString::fromLatin1(url)), {}), page("https://www.example.com/watch"));
    item->isRootPlaylist = isRoot;
    return item;
}

// The page has no default here, because the DASH cases depend on whether page and stream belong to
// the same site.
std::shared_ptr<UGEDownloaderItem> dash(const char* url, const char* pageURL)
{
    return std::make_shared<UGEDownloaderItem>(new ZRDASHDownloader(QUrl(QString::fromLatin1(url)), {}), page(pageURL));
}
} // namespace

TEST_F(GuidedExtractionTest, AResultRowNamesItsKindSizeFormatAndHost)
{
    // These two need a setter call after construction, so they are made ahead of the table.
    auto titled = direct("https://cdn.example.com/v/clip.mp4", 2048);
    titled->setCustomTitle(QStringLiteral("My clip"));
    auto emphasized = direct("https://cdn.example.com/v/played.webm", 0);
    emphasized->setEmphasized(true);
    // The info text joins kind, size and format and drops the parts it lacks. A size appears from
    // 11 bytes on, and an ending such as .xyz gives no format, so file.xyz with length 0 is left
    // with its kind alone.
    const struct {
        std::shared_ptr<UGEDownloaderItem> item;
        QString name;
        QString info;
        QString host;
        bool bold;
    } cases[] = {
        // Ten bytes is too little to show; direct files are always bold.
        { direct("https://cdn.example.com/v/clip.mp4", 10), "clip.mp4", "Direct Downloader \u2022 MP4", "cdn.example.com", true },
        { direct("https://cdn.example.com/v/clip.mp4", 11), "clip.mp4", "Direct Downloader \u2022 11 bytes \u2022 MP4", "cdn.example.com", true },
        { titled, "My clip", "Direct Downloader \u2022 2.0 kB \u2022 MP4", "cdn.example.com", true },
        { direct("https://cdn.example.com/v/file.xyz", 0), "file.xyz", "Direct Downloader", "cdn.example.com", true },
        { emphasized, "played.webm", "Direct Downloader \u2022 WebM", "cdn.example.com", true },
        { hls("https://cdn.example.com/s/master.m3u8", true), "master.m3u8", "Root HLS Stream \u2022 HLS", "cdn.example.com", true },
        { hls("https://cdn.example.com/s/low.m3u8", false), "low.m3u8", "HLS Stream \u2022 HLS", "cdn.example.com", true },
        // Another server of the same site is regular, another site bold.
        { dash("https://media.example.co.uk/d/manifest.mpd", "https://www.example.co.uk/watch"), "manifest.mpd", "DASH Stream", "media.example.co.uk", false },
        { dash("https://cdn.other.net/d/manifest.mpd", "https://www.example.com/watch"), "manifest.mpd", "DASH Stream", "cdn.other.net", true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.item->url().toString().toStdString());
        // A new cell for each case, so no text or weight can carry over from the one before.
        ZRUGEDownloadInfoCellView cell;
        cell.setObjectValue(test.item);
        EXPECT_EQ(cell.nameText(), test.name);
        EXPECT_EQ(cell.additionalInfoText(), test.info);
        EXPECT_EQ(cell.hostText(), test.host);
        // The site comparison shows in the DASH cases. The direct and HLS results are bold
        // although cdn.example.com belongs to the same site as their page.
        EXPECT_EQ(cell.isNameBold(), test.bold);
        EXPECT_EQ(cell.isEmphasized(), test.item->isEmphasized());
    }
}

TEST_F(GuidedExtractionTest, TheDetailsPopoverShowsSizeAndFormatOnlyWhenTheLengthIsKnown)
{
    // Declared before the loop so that it outlives the details created on the stack; each of those
    // is destroyed at the end of its pass and detaches from its parent.
    QWidget parent;
    // Sizes count in thousands: 5000 bytes read "5.0 kB", where dividing by 1024 would give 4.9.
    // When the length is unknown, the format field falls back to the kind followed by "Download",
    // even for a file ending in .mp4.
    const struct {
        std::shared_ptr<UGEDownloaderItem> item;
        QString size;
        QString format;
    } cases[] = {
        // The row leaves ten bytes out; the details do not.
        { direct("https://cdn.example.com/v/clip.mp4", 10), "10 bytes", "MP4" },
        { direct("https://cdn.example.com/v/file.xyz", 5000), "5.0 kB", "Unknown Format" },
        { direct("https://cdn.example.com/v/clip.mp4", 0), "n/a", "Direct Downloader Download" },
        { dash("https://cdn.example.com/d/manifest.mpd", "https://www.example.com/watch"), "n/a", "DASH Stream Download" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.item->url().toString().toStdString());
        ZRExtractedLinkDetailsViewController details(test.item, &parent);
        EXPECT_EQ(details.nameText(), test.item->displayName());
        EXPECT_EQ(details.linkText(), test.item->url().toString());
        EXPECT_EQ(details.sizeText(), test.size);
        EXPECT_EQ(details.formatText(), test.format);
        EXPECT_EQ(details.refererLinkText(), test.item->browserContext().pageURL.toString());
    }
}

TEST_F(GuidedExtractionTest, TheDetailsButtonOpensThePopoverAndClosesItOnTheSecondPress)
{
    QWidget window;
    // The window owns the cell through Qt's parent relation, so it is not deleted here.
    auto* actions = new ZRUGEDownloadActionsCellView(&window);
    window.show();
    actions->detailsButton()->click();
    EXPECT_EQ(actions->popover(), nullptr) << "without a result there is nothing to show";

    auto item = direct("https://cdn.example.com/v/clip.mp4", 4096);
    actions->setObjectValue(item);
    actions->detailsButton()->click();
    // An ASSERT, because the popover is dereferenced from here on.
    ASSERT_NE(actions->popover(), nullptr);
    EXPECT_TRUE(actions->popover()->isVisible());
    EXPECT_EQ(static_cast<ZRExtractedLinkDetailsViewController*>(actions->popover())->linkText(), item->url().toString());
    actions->detailsButton()->click();
    // A closed popover may be either deleted or merely hidden; both count.
    EXPECT_TRUE(actions->popover() == nullptr || !actions->popover()->isVisible());
}

TEST_F(GuidedExtractionTest, ABadgeUpToNineIsACircleAndFromTenABarWiderThanItsText)
{
    ZRBadgedButton button(QStringLiteral("Links"), QStringLiteral("emblem-downloads"));
    // The button is not shown or laid out, so it needs a fixed size for the badge's position to be
    // predictable.
    button.resize(60, 28);
    const QSize plain = button.sizeHint();
    EXPECT_EQ(button.badge(), 0);
    button.setBadge(7);
    const QRect circle = button.badgeRect(button.rect());
    EXPECT_EQ(circle.width(), circle.height());
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width. In a
    // 60 wide button a gap of 4 therefore puts it at 60 - 4 - 1 = 55.
    EXPECT_EQ(circle.right(), button.width() - 5) << "4 points in from the right edge";
    EXPECT_GT(button.sizeHint().width(), plain.width()) << "the symbol keeps its room beside the badge";
    button.setBadge(12);
    // Rebuilds the font the badge text is expected to use, so that the sizes below are measured
    // with the fonts of the machine at hand instead of being written in as numbers.
    QFont font = button.font();
    font.setPointSizeF(9);
    font.setWeight(QFont::Light);
    font.setStyleHint(QFont::Monospace);
    const QRect bar = button.badgeRect(button.rect());
    EXPECT_EQ(bar.width(), QFontMetrics(font).horizontalAdvance(QStringLiteral("12")) + 6);
    EXPECT_EQ(bar.height(), QFontMetrics(font).height() + 2);
    // Centred with whole-number division: a bar 15 high in the 28 high button starts at 13 / 2 =
    // 6.
    EXPECT_EQ(bar.top(), (button.height() - bar.height()) / 2);
    button.setBadge(0);
    EXPECT_EQ(button.sizeHint(), plain);
}

TEST_F(GuidedExtractionTest, ABadgeIsDrawnInRedOnlyWhenThereIsACount)
{
    ZRBadgedButton button(QStringLiteral("Links"), QStringLiteral("emblem-downloads"));
    button.resize(60, 28);
    // Counts strongly red pixels in a rendering of the button; the comparison yields 0 or 1, which
    // is added up.
    const auto redPixels = [&] {
        const QImage image = button.grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                red += colour.red() > 200 && colour.green() < 80 && colour.blue() < 80;
            }
        return red;
    };
    // Zero at first shows that the icon and label contribute no red of their own, so what is
    // counted later comes from the badge.
    EXPECT_EQ(redPixels(), 0);
    button.setBadge(3);
    // A lower bound instead of an exact count, because blended edges and the white or other
    // coloured digit vary with font and screen.
    EXPECT_GT(redPixels(), 20);
}

TEST_F(GuidedExtractionTest, RenamingKeepsANonEmptyNameTheUserConfirms)
{
    auto item = direct("https://cdn.example.com/v/clip.mp4", 100);
    QWidget window;
    auto* cell = new ZRUGEDownloadInfoCellView(&window);
    cell->setObjectValue(item);
    window.show();
    // The cases run in order on the same item, so a name carries over: the third sets "Holiday",
    // and the fourth must find that in its field. Cancelling and confirming an empty text both
    // keep the old name.
    const struct {
        int response;
        QString text;
        QString name;
    } cases[] = {
        { ZRAlertSecondButtonReturn, "Ignored", "clip.mp4" },
        { ZRAlertFirstButtonReturn, "", "clip.mp4" },
        { ZRAlertFirstButtonReturn, "Holiday", "Holiday" },
        { ZRAlertFirstButtonReturn, "Holiday 2", "Holiday 2" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        // Read before the rename, since afterwards the item may already have its new name.
        const QString before = item->displayName();
        alerts->answer(test.response, false, test.text);
        cell->_rename();
        EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Enter new name:"));
        EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { "Rename", "Cancel" }));
        EXPECT_EQ(alerts->lastAlert().accessoryTextField, before) << "the field offers the current name";
        EXPECT_FALSE(alerts->lastAlert().accessoryTextFieldIsSecure);
        EXPECT_EQ(cell->nameText(), test.name);
        EXPECT_EQ(item->displayName(), test.name);
    }
    // The name is the engine's: a cell given the result afresh shows it.
    ZRUGEDownloadInfoCellView again;
    again.setObjectValue(item);
    EXPECT_EQ(again.nameText(), QStringLiteral("Holiday 2"));
}
