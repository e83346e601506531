// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHeaderView>

// The row titles of the grid: one narrow indicator cell per row, marking the
// current record with an arrow, an edit mark or a new-record mark.
class IndicatorHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(QWidget *parent = nullptr);

signals:
    void rowPressed(int row);
    void doubleClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The column titles: highlighted under the mouse, clicked to sort, dragged
// to move a column (which sorts by it as well), double-clicked to close.
class TitleHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit TitleHeader(QWidget *parent = nullptr);
    int hoveredSection() const { return m_hover; }

signals:
    void doubleClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void setHover(int section);
    int m_hover = -1;
};
