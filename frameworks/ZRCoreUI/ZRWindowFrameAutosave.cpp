/*
 * Stores a window's geometry as Base64 text in the preferences and applies it again on attach. An
 * event filter on the window drives the saving: moves and resizes start a short timer, hiding and
 * closing save directly.
 */
#include "ZRCoreUI/ZRWindowFrameAutosave.h"

#include "ZRCore/ZRPreferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {
// Moves and resizes come in bursts while the user drags; one write after the burst is enough.
constexpr int saveDelayMs = 300;
} // namespace

ZRWindowFrameAutosave* ZRWindowFrameAutosave::attach(QWidget* window, const QString& name)
{
    return attach(window, name, ZRPreferences::shared());
}

ZRWindowFrameAutosave* ZRWindowFrameAutosave::attach(QWidget* window, const QString& name, ZRPreferences& preferences)
{
    return new ZRWindowFrameAutosave(window, name, preferences);
}

// The preferences are kept by reference and must outlive this helper.
ZRWindowFrameAutosave::ZRWindowFrameAutosave(QWidget* window, const QString& name, ZRPreferences& preferences)
    : QObject(window)
    , m_window(window)
    , m_key(key(name))
    , m_preferences(preferences)
{
    m_saveSoon.setSingleShot(true);
    m_saveSoon.setInterval(saveDelayMs);
    connect(&m_saveSoon, &QTimer::timeout, this, &ZRWindowFrameAutosave::save);
    // Windows still open at quit are torn down without being hidden first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_window && m_window->isVisible())
            save();
    });
    // Restoring before the filter is installed keeps the restored geometry from being handled as a
    // new move or resize.
    restore();
    window->installEventFilter(this);
}

void ZRWindowFrameAutosave::restore()
{
    const std::optional<QString> saved = m_preferences.string(m_key);
    // Data that restoreGeometry() does not recognise leaves the window as it is.
    if (saved)
        m_window->restoreGeometry(QByteArray::fromBase64(saved->toLatin1()));
}

void ZRWindowFrameAutosave::save()
{
    // Cancels a pending delayed save, so closing right after a drag writes once.
    m_saveSoon.stop();
    if (m_window)
        m_preferences.setString(m_key, QString::fromLatin1(m_window->saveGeometry().toBase64()));
}

bool ZRWindowFrameAutosave::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Changes made before the window is shown are not saved. Each further event restarts
            // the timer, so the write comes 300 ms after the last one.
            if (m_window->isVisible())
                m_saveSoon.start();
            break;
        case QEvent::Hide:
        case QEvent::Close:
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
