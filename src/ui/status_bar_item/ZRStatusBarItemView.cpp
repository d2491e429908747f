/*
 * Paints the tray icon from the overall download progress, pulses it while links are processed,
 * and opens the popover. Hub callbacks and the pulse timer change m_status or m_pulsePhase;
 * redraw() then turns both into an icon and a tooltip for the tray icon, if there is one. Shapes
 * are laid out on a 64-unit grid that image() scales to the wanted pixel size. The popover and its
 * content are created on first use.
 */
#include "ui/status_bar_item/ZRStatusBarItemView.h"

#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/ZRTrovikDockProgress.h"
#include "ui/status_bar_item/ZRStatusBarItemPopover.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLog.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <cmath>

namespace {
constexpr int pulseStepMilliseconds = 125;
constexpr int pulseSteps = 12;

// The item's glyph, an arrow into a tray, on a 64-point grid.
QPainterPath glyph()
{
    QPainterPath path;
    path.moveTo(17, 30);
    path.lineTo(32, 45);
    path.lineTo(47, 30);
    path.lineTo(39, 30);
    path.lineTo(39, 8);
    path.lineTo(25, 8);
    path.lineTo(25, 30);
    path.closeSubpath();
    path.addRoundedRect(QRectF(8, 50, 48, 8), 4, 4);
    return path;
}

// The panel's own shade around the shapes, from its text colour, so the picture reads on any panel.
QColor haloFor(const QColor& panelText) { return panelText.lightnessF() > 0.5 ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 170); }

// The halo goes down first and the fill covers its inner half, so 2 of the pen's 4 units stay
// visible around the shape.
void fillWithHalo(QPainter& painter, const QPainterPath& shape, const QColor& color, const QColor& halo)
{
    painter.strokePath(shape, QPen(halo, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(shape, color);
}

QPainterPath textPath(const QString& text, const QRectF& box)
{
    QFont font;
    font.setPixelSize(int(box.height()));
    font.setWeight(QFont::DemiBold);
    font.setStretch(QFont::SemiCondensed);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // Centred in the box and shrunk to its width, so "99%" fits the smallest tray.
    const QRectF bounds = path.boundingRect();
    const qreal scale = std::min(1.0, box.width() / bounds.width());
    // The steps act on the path in reverse: its centre moves to the origin, it is scaled there and
    // then lands on the box's centre.
    QTransform transform;
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}
} // namespace

ZRStatusBarItemView::Status ZRStatusBarItemView::Status::of(double progress, qreal defaultWidth)
{
    Status status;
    // NaN is caught before the clamp, which would let it through to progress().
    status.progress = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    // Both ends count as idle: 0.5 gives "50%" and a length of 22 + 30 = 52, while 0 and 1 give no
    // text and 22.
    const bool running = status.progress > 0 && status.progress < 1;
    status.isActive = running;
    status.length = running ? defaultWidth + progressWidth : defaultWidth;
    // Truncated, so an almost finished download says 99%, never 100%.
    if (running)
        status.text = QString::number(int(std::trunc(status.progress * 100))) + QLatin1Char('%');
    return status;
}

QColor ZRStatusBarItemView::activeColor() { return QColor(0x2f, 0xc1, 0xa8); }

ZRStatusBarItemView::ZRStatusBarItemView(QObject* parent)
    : ZRStatusBarItemView(ZRProgressManager::shared(), ZRDownloadsController::shared(), parent)
{
}

ZRStatusBarItemView::ZRStatusBarItemView(ZRProgressManager& hub, ZRDownloadsController& controller, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_controller(controller)
{
    m_pulse.setInterval(pulseStepMilliseconds);
    // The phase runs from 0 to 11 and wraps, one pulse in 1.5 seconds. The timer is only set up
    // here; linkProcessingDidBegin() starts it.
    connect(&m_pulse, &QTimer::timeout, this, [this] {
        m_pulsePhase = (m_pulsePhase + 1) % pulseSteps;
        redraw();
    });
}

ZRStatusBarItemView::~ZRStatusBarItemView() { setStatusItem(nullptr); }

void ZRStatusBarItemView::setStatusItem(QSystemTrayIcon* item)
{
    if (m_statusItem == item)
        return;
    // Stored before registering, because a callback that arrives during registration ends in
    // redraw(), which does nothing without an item.
    m_statusItem = item;
    if (item) {
        m_hub.addLinkProcessingProgressObserver(this);
        // Hands over the current value at once, so the new icon shows the right state.
        m_hub.addOverallProgressObserver(this);
        redraw();
    } else {
        m_hub.removeLinkProcessingProgressObserver(this);
        m_hub.removeOverallProgressObserver(this);
        // Once unregistered, the view no longer hears linkProcessingDidEnd(), so the timer has to
        // be stopped here.
        m_pulse.stop();
    }
}

void ZRStatusBarItemView::setProgress(double progress)
{
    m_status = Status::of(progress);
    redraw();
}

void ZRStatusBarItemView::overallProgressDidChange(double progress) { setProgress(progress); }

void ZRStatusBarItemView::linkProcessingDidBegin()
{
    m_pulsePhase = 0;
    m_pulse.start();
}

void ZRStatusBarItemView::linkProcessingDidEnd(const QList<ZRProcessedURL>&)
{
    // With the timer stopped icon() draws at full opacity; without the redraw the tray would keep
    // the last faded step.
    m_pulse.stop();
    m_pulsePhase = 0;
    redraw();
}

QImage ZRStatusBarItemView::image(int size, const QColor& textColor, double opacity) const
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.scale(size / 64.0, size / 64.0);

    const QColor color = m_status.isActive ? activeColor() : textColor;
    // The icon square: the whole picture inset by 3 points of the item's 22.
    const qreal inset = 3 * 64 / defaultWidth;
    QRectF square(inset, inset, 64 - 2 * inset, 64 - 2 * inset);
    // Taken from the panel's text colour even when the shapes are in the active colour, since the
    // halo has to suit the panel.
    const QColor halo = haloFor(textColor);
    if (m_status.text) {
        // A tray icon cannot widen: the percentage takes the lower part and the glyph shrinks above it.
        const QRectF textBox(1, 31, 62, 32);
        fillWithHalo(painter, textPath(*m_status.text, textBox), color, halo);
        // Spans x 16 to 48 and y 0 to 32. At half size the glyph's tray ends at y 29 and its halo
        // at 31, where the text box begins.
        square = QRectF(square.center().x() - 16, 0, 32, 32);
    }
    // The path is mapped rather than the painter scaled, so the halo's pen stays 4 units wide
    // whether the glyph is large or small.
    QTransform toSquare;
    toSquare.translate(square.x(), square.y());
    toSquare.scale(square.width() / 64, square.height() / 64);
    fillWithHalo(painter, toSquare.map(glyph()), color, halo);

    if (ZRTrovikDockProgress::trovikDockIconProgress().showFlag) {
        QFont font;
        font.setPixelSize(int(square.height() * 0.45));
        painter.setFont(font);
        painter.drawText(square, Qt::AlignCenter, QString::fromUcs4(U"\U0001F1FA\U0001F1E6"));
    }
    return picture;
}

QIcon ZRStatusBarItemView::icon() const
{
    // Pulsing fades the picture between full and 40 % along a cosine.
    const double phase = 2 * M_PI * m_pulsePhase / pulseSteps;
    // Step 0 gives 1.0, step 3 gives 0.7 and step 6 the minimum of 0.4.
    const double opacity = isPulsing() ? 0.7 + 0.3 * std::cos(phase) : 1.0;
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    QIcon result;
    for (const int size : { 16, 22, 24, 32, 48, 64 })
        result.addPixmap(QPixmap::fromImage(image(size, text, opacity)));
    return result;
}

QString ZRStatusBarItemView::toolTip() const
{
    return m_status.text ? QStringLiteral("Trovik – ") + *m_status.text : QStringLiteral("Trovik");
}

void ZRStatusBarItemView::setNeedsDisplay() { redraw(); }

void ZRStatusBarItemView::redraw()
{
    if (!m_statusItem)
        return;
    m_statusItem->setIcon(icon());
    m_statusItem->setToolTip(toolTip());
}

ZRStatusBarItemPopover& ZRStatusBarItemView::popover()
{
    if (!m_popover)
        m_popover = std::make_unique<ZRStatusBarItemPopover>();
    return *m_popover;
}

ZRStatusBarItemPopoverContentViewController& ZRStatusBarItemView::contentViewController()
{
    ensureContent();
    return *m_content;
}

void ZRStatusBarItemView::setActions(ZRStatusBarItemPopoverContentViewController::Actions actions)
{
    // Kept as well as passed on, so content created later starts with the same actions.
    m_actions = std::move(actions);
    if (m_content)
        m_content->setActions(m_actions);
}

void ZRStatusBarItemView::ensureContent()
{
    if (m_content)
        return;
    auto* content = new ZRStatusBarItemPopoverContentViewController(m_hub, m_controller, m_actions);
    content->enclosingPopover = &popover();
    popover().setContentViewController(content);
    m_content = content;
}

void ZRStatusBarItemView::togglePopover()
{
    // A popover closed just now counts as shown, so this click ends here instead of opening it
    // again.
    if (popover().isShown() || popover().closedJustNow()) {
        popover().close();
        return;
    }
    if (m_statusItem) {
        showPopover();
        return;
    }
    // The tray icon may be on its way, as right after launch.
    QTimer::singleShot(retryShowMilliseconds, this, [this] { showPopover(); });
}

void ZRStatusBarItemView::showPopover()
{
    // Checked again because the delayed retry from togglePopover() comes here whether or not an
    // icon has appeared.
    if (!m_statusItem) {
        ZRLog(QStringLiteral("Attempting to show popover when there's no window."));
        return;
    }
    ensureContent();
    // Desktops that keep the icon's place to themselves give no geometry: the cursor stands in.
    popover().show(m_statusItem->geometry());
}
