#pragma once

#include <QList>
#include <QWidget>

// The per-site option editors of one site, stacked in their order.
class PTOptionsBaseViewController : public QWidget {
    Q_OBJECT
public:
    explicit PTOptionsBaseViewController(const QList<QWidget*>& editors, QWidget* parent = nullptr);

    const QList<QWidget*>& editors() const { return m_editors; }

private:
    QList<QWidget*> m_editors;
};
