#pragma once

#include "ui/main_window/ZRLinkProcessingProgressObserver.h"
#include "ui/main_window/ZROverallProgressObserver.h"
#include "ui/status_bar_item/ZRStatusBarItemPopoverContentViewController.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <optional>

class ZRDownloadsController;
class ZRProgressManager;
class ZRStatusBarItemPopover;

// What the tray shows of the item: its picture, tinted while downloads run, with the overall
// percentage and the flag, pulsing while links are processed; and the popover it opens. It
// hears the hub only while a tray icon shows it.
class ZRStatusBarItemView : public QObject, public ZRLinkProcessingProgressObserver, public ZROverallProgressObserver {
    Q_OBJECT
public:
    // A panel's tray-icon size: the item's width without progress.
    static constexpr qreal defaultWidth = 22;
    // How much wider the item would grow to hold the percentage.
    static constexpr qreal progressWidth = 30;
    static constexpr int retryShowMilliseconds = 1000;

    // The item's looks for one overall progress value.
    struct Status {
        double progress = 0;            // clamped to 0...1
        std::optional<QString> text;    // "50%" while 0 < progress < 1
        bool isActive = false;          // drawn in the active colour instead of the text colour
        qreal length = defaultWidth;    // defaultWidth, or defaultWidth + progressWidth while it shows text

        static Status of(double progress, qreal defaultWidth = ZRStatusBarItemView::defaultWidth);
    };

    static QColor activeColor();

    explicit ZRStatusBarItemView(QObject* parent = nullptr);
    ZRStatusBarItemView(ZRProgressManager& hub, ZRDownloadsController& controller, QObject* parent = nullptr);
    ~ZRStatusBarItemView() override;

    // The tray icon that shows the view, or none: the view observes the hub only while it has one.
    void setStatusItem(QSystemTrayIcon* item);
    QSystemTrayIcon* statusItem() const { return m_statusItem; }

    double progress() const { return m_status.progress; }
    void setProgress(double progress);
    const Status& status() const { return m_status; }

    // The picture at one pixel size, in `textColor` unless downloads run; `opacity` for pulsing.
    QImage image(int size, const QColor& textColor, double opacity = 1) const;
    QIcon icon() const;
    QString toolTip() const;
    // Draws the picture again, as after the flag setting changed.
    void setNeedsDisplay();

    bool isPulsing() const { return m_pulse.isActive(); }

    void overallProgressDidChange(double progress) override;
    void linkProcessingDidBegin() override;
    void linkProcessingDidEnd(const QList<ZRProcessedURL>& failingToProcess) override;

    // The popover and its content, made on first use and kept.
    ZRStatusBarItemPopover& popover();
    ZRStatusBarItemPopoverContentViewController& contentViewController();
    void setActions(ZRStatusBarItemPopoverContentViewController::Actions actions);
    // Closes a shown popover, or shows it at the tray icon; without a tray icon it tries once
    // more a second later, then gives up with a line in the log.
    void togglePopover();

private:
    void ensureContent();
    void showPopover();
    void redraw();

    ZRProgressManager& m_hub;
    ZRDownloadsController& m_controller;
    QPointer<QSystemTrayIcon> m_statusItem;
    Status m_status;
    ZRStatusBarItemPopoverContentViewController::Actions m_actions;
    std::unique_ptr<ZRStatusBarItemPopover> m_popover;
    QPointer<ZRStatusBarItemPopoverContentViewController> m_content;
    QTimer m_pulse;
    int m_pulsePhase = 0;
};
