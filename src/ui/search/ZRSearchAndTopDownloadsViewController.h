#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The content of the link-search popup: a search field. Searching the sites is not built yet,
// and the view says so.
class ZRSearchAndTopDownloadsViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZRSearchAndTopDownloadsViewController(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_searchField; }
    QLabel* statusLabel() const { return m_statusLabel; }

private:
    QLineEdit* m_searchField = nullptr;
    QLabel* m_statusLabel = nullptr;
};
