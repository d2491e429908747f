/*
 * Builds the debugger window, keeps its link and source in a JSON state file, and hands the source
 * to ZRParsedSource::performTest. The constructor lays out the widgets and ends by restoring the
 * saved values, so the fields must exist by then. debug() saves first and then checks the link;
 * findings appear only when both steps succeed. Saving and restoring share LastSource as the
 * file's form, and a pair still in the preferences is moved into the file during the restore.
 */
#include "ui/debug/ZRDownloaderDebuggerWindowController.h"

#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCore/ZRStandardLocations.h"
#include "ZRCoreUI/ZRAlert.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QButtonGroup>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

namespace {
// Used by both decode and encode; a changed name would make state files already written read as
// nothing.
const QString urlMember = QStringLiteral("url");
const QString sourceMember = QStringLiteral("source");
// A page source is text of a few megabytes at most; anything larger is not ours.
constexpr qint64 maximumStateFileSize = 64 * 1024 * 1024;
} // namespace

std::optional<ZRDownloaderDebuggerWindowController::LastSource> ZRDownloaderDebuggerWindowController::LastSource::decode(const QByteArray& json)
{
    // Bytes that are not a JSON object, such as an empty or cut-off file, give an empty object
    // here. Its members are then undefined instead of strings, so the check below turns them down.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue url = object.value(urlMember);
    const QJsonValue source = object.value(sourceMember);
    if (!url.isString() || !source.isString())
        return std::nullopt;
    return LastSource { url.toString(), source.toString() };
}

QByteArray ZRDownloaderDebuggerWindowController::LastSource::encode() const
{
    return QJsonDocument(QJsonObject { { urlMember, url }, { sourceMember, source } }).toJson(QJsonDocument::Compact);
}

ZRDownloaderDebuggerWindowController::ZRDownloaderDebuggerWindowController(QObject* parent)
    : QObject(parent)
{
    // The window has no parent and belongs to the unique_ptr. The field and the two text views are
    // its children and go with it, so their raw pointers must not be deleted separately.
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(Localized("Downloader Debugger"));
    m_window->resize(760, 620);
    m_urlField = new QLineEdit(m_window.get());
    m_urlField->setPlaceholderText(QStringLiteral("https://"));
    m_sourceView = new QPlainTextEdit(m_window.get());
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(11);
    m_sourceView->setFont(fixed);
    m_findingsView = new QPlainTextEdit(m_window.get());
    m_findingsView->setReadOnly(true);
    m_findingsView->setFont(fixed);
    m_findingsView->setPlaceholderText(Localized("What the extractors find appears here."));

    // Segments in the order the window shows them; formatForSegment maps them.
    auto* segments = new QWidget(m_window.get());
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    m_sourceTypeSegments = new QButtonGroup(this);
    const QStringList titles = { Localized("HTML"), Localized("JSON"), Localized("Text"), Localized("XML") };
    for (int segment = 0; segment < titles.size(); ++segment) {
        auto* button = new QPushButton(titles.at(segment), segments);
        button->setCheckable(true);
        // The id is the segment's index, which lets debug() pass checkedId() straight to
        // formatForSegment.
        m_sourceTypeSegments->addButton(button, segment);
        segmentLayout->addWidget(button);
    }
    m_sourceTypeSegments->button(0)->setChecked(true);
    segmentLayout->addStretch(1);
    auto* test = new QPushButton(Localized("Test"), segments);
    test->setDefault(true);
    connect(test, &QPushButton::clicked, this, &ZRDownloaderDebuggerWindowController::debug);
    segmentLayout->addWidget(test);

    auto* layout = new QFormLayout(m_window.get());
    layout->addRow(Localized("URL:"), m_urlField);
    layout->addRow(Localized("Source:"), m_sourceView);
    layout->addRow(Localized("Kind:"), segments);
    layout->addRow(Localized("Findings:"), m_findingsView);
    restoreLastValues();
}

ZRDownloaderDebuggerWindowController::~ZRDownloaderDebuggerWindowController() = default;

QString ZRDownloaderDebuggerWindowController::stateFilePath()
{
    return ZRStandardLocations::dataDirectory() + QStringLiteral("/ZRDownloaderDebuggerWindowController.lastSource.json");
}

ZRParsedSource::Format ZRDownloaderDebuggerWindowController::formatForSegment(int segment)
{
    static const ZRParsedSource::Format formats[] = { ZRParsedSource::Format::HTML, ZRParsedSource::Format::JSON,
        ZRParsedSource::Format::Text, ZRParsedSource::Format::XML };
    Q_ASSERT(segment >= 0 && segment < 4);
    // Where Q_ASSERT is compiled out, the clamp keeps the index inside the array: checkedId()
    // gives -1 when no button is checked, which becomes 0, so HTML.
    return formats[std::clamp(segment, 0, 3)];
}

void ZRDownloaderDebuggerWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ZRDownloaderDebuggerWindowController::restoreLastValues()
{
    QFile file(stateFilePath());
    // A file that is missing, larger than 64 MiB (67,108,864 bytes) or not decodable leaves both
    // fields untouched, which means empty for a new window.
    if (file.open(QIODevice::ReadOnly) && file.size() <= maximumStateFileSize) {
        if (const std::optional<LastSource> last = LastSource::decode(file.readAll())) {
            m_sourceView->setPlainText(last->source);
            m_urlField->setText(last->url);
        }
    }
    // Values an older build left in the settings win over the file, once.
    ZRPreferences& store = ZRPreferences::shared();
    // The source key alone tells whether a pair is still to be moved; a missing link then becomes
    // an empty field.
    const std::optional<QString> legacySource = store.string(lastSourceKey);
    if (!legacySource)
        return;
    m_sourceView->setPlainText(*legacySource);
    m_urlField->setText(store.string(lastURLKey).value_or(QString()));
    // The keys go only once their values are safely in the file.
    if (!saveLastValues())
        return;
    // After a failed save the keys are still there, so the next window tries the move again.
    store.perform([&store] {
        store.remove(lastURLKey);
        store.remove(lastSourceKey);
    });
}

bool ZRDownloaderDebuggerWindowController::saveLastValues() const
{
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failure
    // leaves the earlier state file whole. The chain stops at the first step that fails.
    QSaveFile file(stateFilePath());
    const bool saved = file.open(QIODevice::WriteOnly)
        && file.write(LastSource { m_urlField->text(), m_sourceView->toPlainText() }.encode()) >= 0 && file.commit();
    if (!saved) {
        ZRAlert alert;
        alert.messageText = Localized("The last source could not be saved.");
        alert.informativeText = file.errorString();
        alert.style = ZRAlert::Style::Critical;
        alert.addOKButton();
        // Blocks until answered, also inside the constructor when the move out of the preferences
        // cannot be saved.
        ZRAlertPresenter::shared().runModal(alert);
    }
    return saved;
}

void ZRDownloaderDebuggerWindowController::debug()
{
    // Saving comes before the link is checked, so a link refused below is still kept for the next
    // time.
    if (!saveLastValues())
        return;
    // Strict parsing refuses a link with a space inside its path instead of repairing it;
    // trimmed() forgives spaces at the ends only.
    const QUrl url(m_urlField->text().trimmed(), QUrl::StrictMode);
    // The page extractors take any web page once its server calls it one, so a web link
    // counts as taken even when no kind claims it by its look alone.
    const QString scheme = url.scheme().toLower();
    const bool webPage = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (!webPage && !ZRDownloaderRegistry::downloaderClass(url))) {
        ZRViewAnimation::of(m_urlField)->wobble();
        Q_EMIT urlFieldShook();
        return;
    }
    const ZRParsedSource::Format format = formatForSegment(m_sourceTypeSegments->checkedId());
    m_findingsView->setPlainText(ZRParsedSource::performTest(url, m_sourceView->toPlainText(), format));
}
