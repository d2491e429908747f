#include "ui/debug/ZRDownloaderDebuggerWindowController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace {
const QString urlKeyInFile = QStringLiteral("lastURL");
const QString sourceKeyInFile = QStringLiteral("lastSource");
// A page source is text of a few megabytes at most; anything larger is not ours.
constexpr qint64 maximumStateFileSize = 64 * 1024 * 1024;
} // namespace

ZRDownloaderDebuggerWindowController::ZRDownloaderDebuggerWindowController(QObject* parent)
    : QObject(parent)
{
    migrateLegacyKeys();
    const LastValues last = readLastValues();
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(Localized("Downloader Debugger"));
    m_window->resize(760, 560);
    m_urlField = new QLineEdit(last.url, m_window.get());
    m_urlField->setPlaceholderText(QStringLiteral("https://"));
    m_sourceView = new QPlainTextEdit(last.source, m_window.get());
    auto* layout = new QFormLayout(m_window.get());
    layout->addRow(Localized("URL:"), m_urlField);
    layout->addRow(Localized("Source:"), m_sourceView);
    m_window->installEventFilter(this);
}

// A window replaced by a newer one keeps what was typed into it.
ZRDownloaderDebuggerWindowController::~ZRDownloaderDebuggerWindowController() { saveLastValues(); }

QString ZRDownloaderDebuggerWindowController::stateFilePath()
{
    return ZRStandardLocations::dataDirectory() + QStringLiteral("/debugger.json");
}

void ZRDownloaderDebuggerWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool ZRDownloaderDebuggerWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close)
        saveLastValues();
    return QObject::eventFilter(watched, event);
}

bool ZRDownloaderDebuggerWindowController::saveLastValues() const
{
    return writeLastValues({ m_urlField->text(), m_sourceView->toPlainText() });
}

void ZRDownloaderDebuggerWindowController::migrateLegacyKeys()
{
    ZRPreferences& store = ZRPreferences::shared();
    const std::optional<QString> legacyURL = store.string(lastURLKey);
    const std::optional<QString> legacySource = store.string(lastSourceKey);
    if (!legacyURL && !legacySource)
        return;
    // The keys go only once their values are safely in the file.
    if (!writeLastValues({ legacyURL.value_or(QString()), legacySource.value_or(QString()) })) {
        ZRLog(QStringLiteral("Could not move the debugger's last values to %1; keeping them in the settings").arg(stateFilePath()));
        return;
    }
    store.perform([&store] {
        store.remove(lastURLKey);
        store.remove(lastSourceKey);
    });
}

ZRDownloaderDebuggerWindowController::LastValues ZRDownloaderDebuggerWindowController::readLastValues()
{
    QFile file(stateFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumStateFileSize)
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    return { object.value(urlKeyInFile).toString(), object.value(sourceKeyInFile).toString() };
}

bool ZRDownloaderDebuggerWindowController::writeLastValues(const LastValues& values)
{
    QSaveFile file(stateFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject object { { urlKeyInFile, values.url }, { sourceKeyInFile, values.source } };
    file.write(QJsonDocument(object).toJson());
    return file.commit();
}
