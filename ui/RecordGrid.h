// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableView>

class DataSource;
class IndicatorHeader;
class RecordGridModel;
class RecordSet;
class TitleHeader;

// A read-only data grid over the record set of a data link. The record
// set's cursor is the grid's current row: every click, key and wheel notch
// moves the record set (which saves or drops a pending edit first), and
// the grid follows whatever moves the record set.
class RecordGrid final : public QTableView {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget *parent = nullptr);

    void setDataSource(DataSource *dataSource);
    DataSource *dataSource() const { return m_dataSource; }
    RecordGridModel *recordModel() const { return m_model; }

    int defaultRowHeight() const;
    // Whole rows that fit into the grid (at least one).
    int visibleRowCount() const;
    int topRow() const;
    // Scrolls vertically only, so the columns stay where the user put them.
    void scrollToRecord(int row, QAbstractItemView::ScrollHint hint = EnsureVisible);
    void scrollToCurrent(QAbstractItemView::ScrollHint hint = EnsureVisible);

signals:
    void titleClick(int column);
    void dblClick();

private:
    // Puts the top row's top edge at the top of the view, so that every row
    // shown is whole, the last one included.
    void alignTopRow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void applyRowHeight();
    RecordSet *records() const;
    template <typename Move>
    void move(Move &&step);
    void moveTo(int row);
    void pageBy(int direction);
    void followCursor();
    void showHighlight();

    DataSource *m_dataSource = nullptr;
    RecordGridModel *m_model = nullptr;
    IndicatorHeader *m_indicator;
    TitleHeader *m_titles;
    int m_wheelRemainder = 0;
};
