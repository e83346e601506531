// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class DataSource;
class RecordSet;

// An incremental search box over a data link. Without the focus it shows
// the current record's value of the search field. With the focus, every
// change of its text locates the first record whose value begins with it
// (texts) or equals it (numbers, dates), completes the text to that value
// and selects the completed part, so the next key replaces it.
class SearchEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchEdit(QWidget *parent = nullptr);

    void setDataSource(DataSource *dataSource);
    DataSource *dataSource() const { return m_dataSource; }

    QString searchField() const { return m_searchField; }
    void setSearchField(const QString &fieldName);

signals:
    // A search made the matched record current.
    void recordFound();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecordSet *records() const;
    QString currentValue() const;
    void showCurrentValue();
    void search(const QString &text);

    DataSource *m_dataSource = nullptr;
    QString m_searchField;
};
