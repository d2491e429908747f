#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class ZRSearchResult;

// The three cells of a search result's row.

// The preview image, or the engine's name on black until one arrives.
class ZRSearchResultThumbnailCellView : public QWidget {
    Q_OBJECT
public:
    explicit ZRSearchResultThumbnailCellView(ZRSearchResult* result, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 96, 54 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ZRSearchResult> m_result;
};

// The title, bold while the link is new to the user, over the engine line.
class ZRSearchResultNameCellView : public QWidget {
    Q_OBJECT
public:
    explicit ZRSearchResultNameCellView(ZRSearchResult* result, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* typeLabel() const { return m_typeLabel; }
    // The engine line: detail, engine and duration.
    static QString typeText(const ZRSearchResult& result);

private:
    QLabel* m_nameLabel = nullptr;
    QLabel* m_typeLabel = nullptr;
};

// Add and open in the browser; both only for a result with a link.
class ZRSearchResultActionsCellView : public QWidget {
    Q_OBJECT
public:
    ZRSearchResultActionsCellView(ZRSearchResult* result, ZRSearchResultNameCellView* nameCell, QWidget* parent = nullptr);

    void addDownload();
    void openInBrowser();

private:
    QPointer<ZRSearchResult> m_result;
    QPointer<ZRSearchResultNameCellView> m_nameCell;
};
