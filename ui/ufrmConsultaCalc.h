// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class DataSource;
class QPushButton;
class RecordGrid;
class SearchEdit;

// The search dialog: finds, sorts and picks cost records. It keeps no records
// of its own; the grid and the search box work on the cost window's record
// set through its data link, so whatever the dialog leaves current, and the
// order it sets, stay after it closes.
class TfrmConsultaCalc final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConsultaCalc(DataSource *DataSource1, QWidget *parent = nullptr);
    ~TfrmConsultaCalc() override;

    QPushButton *btnOk;
    RecordGrid *DBGrid1;
    SearchEdit *JvDBSearchEdit1;

    void btnOkClick();
    void DBGrid1DblClick();
    // Sorts the record set by the column's field, then searches in it.
    void DBGrid1TitleClick(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    DataSource *FDataSource;
    bool FShown = false;
};
