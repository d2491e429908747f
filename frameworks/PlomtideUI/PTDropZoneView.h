#pragma once

#include <QPixmap>
#include <QWidget>

class QMimeData;

// An area that takes dropped content. Subclasses say what they accept and what they do with it;
// the view draws the dashed drop area, an image and a hint according to its mode.
class PTDropZoneView : public QWidget {
    Q_OBJECT
public:
    enum class Mode : int {
        Empty = 0,   // nothing else to show: the full drop area with image and hint
        Compact = 1, // a thin dashed outline only
        Overlay = 2, // invisible over other content until something is dragged onto it
    };

    explicit PTDropZoneView(QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isDragTargeted() const { return m_dragTargeted; }

    // Answers an entering or moving drag with `operation` when the drag allows it, else refuses it;
    // for every drop target, not only drop zones.
    static bool answerDrag(QDragMoveEvent* event, Qt::DropAction operation);

protected:
    // What a drop of `data` would do; Qt::IgnoreAction refuses it. The base accepts nothing.
    virtual Qt::DropAction dragOperation(const QMimeData* data) const;
    // Handles dropped content; returns whether anything was taken.
    virtual bool processContents(const QMimeData* data);
    // Makes the view a drop target; subclasses that narrow their types call the base.
    virtual void registerRequiredDragTypes();
    virtual QPixmap backgroundImage() const { return {}; }
    virtual QString helpOverlayText() const { return {}; }

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Accepts the drag with the subclass's operation, or ignores it.
    bool acceptDrag(QDragMoveEvent* event) const;
    void setDragTargeted(bool targeted);

    Mode m_mode = Mode::Empty;
    bool m_dragTargeted = false;
    bool m_registered = false;
};
