// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ufrmConsultaCalc.h"

#include "store/RecordSet.h"
#include "ui/DataSource.h"
#include "ui/HandlerGuard.h"
#include "ui/RecordGrid.h"
#include "ui/RecordGridModel.h"
#include "ui/SearchEdit.h"
#include "widgets/CaptionWidth.h"
#include "widgets/Look.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {

// The flat OK button with a focus mark it always shows while it has the
// focus; the style would draw one only after keyboard navigation.
class OkButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The base button paints first, so the dotted mark lands on top of it. The mark is drawn only
    // while the button has the focus.
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QPen pen(palette().color(QPalette::ButtonText), 1, Qt::DotLine);
        painter.setPen(pen);
        // The rectangle is inset 3 pixels at the top-left and 4 at the bottom-right, because a
        // one-pixel pen outline reaches one pixel past the rectangle's right and bottom.
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
};

} // namespace

// These flags keep a title bar, system menu and close button. CustomizeWindowHint drops the other
// buttons, such as minimise and maximise.
TfrmConsultaCalc::TfrmConsultaCalc(DataSource *DataSource1, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FDataSource(DataSource1)
{
    setObjectName(QStringLiteral("frmConsultaCalc"));
    setWindowTitle(QStringLiteral("Consulta"));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(11);
    // The font is set on the dialog, so the button, grid and search box created below inherit
    // Verdana at 11 pixels.
    setFont(verdana);
    setFixedSize(594, 372);
    setSizeGripEnabled(false);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // Created in tab order: OK, grid, search box.
    btnOk = new OkButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setIcon(Look::icon(QStringLiteral("ok")));
    btnOk->setIconSize(QSize(32, 32));
    btnOk->setFlat(true);
    btnOk->setDefault(true);
    // The right edge, 464+122 = 586, lines up with the grid's right edge, 8+578 = 586.
    btnOk->setGeometry(464, 328, 122, 36);

    DBGrid1 = new RecordGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 40, 578, 282);

    JvDBSearchEdit1 = new SearchEdit(this);
    JvDBSearchEdit1->setObjectName(QStringLiteral("JvDBSearchEdit1"));
    // The search box ends at 13+21 = 34, six pixels above the grid at 40.
    JvDBSearchEdit1->setGeometry(8, 13, 578, 21);

    setTabOrder(btnOk, DBGrid1);
    setTabOrder(DBGrid1, JvDBSearchEdit1);
    // The last link closes the cycle, so Tab from the search box returns to OK.
    setTabOrder(JvDBSearchEdit1, btnOk);

    DBGrid1->setDataSource(DataSource1);
    JvDBSearchEdit1->setDataSource(DataSource1);
    // Searching starts on Fornecedor. A title click moves it to the sorted column.
    JvDBSearchEdit1->setSearchField(QStringLiteral("Fornecedor"));

    connect(btnOk, &QPushButton::clicked, this, &TfrmConsultaCalc::btnOkClick);
    connect(DBGrid1, &RecordGrid::dblClick, this, &TfrmConsultaCalc::DBGrid1DblClick);
    connect(DBGrid1, &RecordGrid::titleClick, this, &TfrmConsultaCalc::DBGrid1TitleClick);
    connect(JvDBSearchEdit1, &SearchEdit::recordFound, this,
            [this] { DBGrid1->scrollToCurrent(QAbstractItemView::PositionAtCenter); });

    CaptionWidth::keepWhole(*this);
    btnOk->setFocus();
}

TfrmConsultaCalc::~TfrmConsultaCalc() = default;

void TfrmConsultaCalc::btnOkClick()
{
    // OK and a double-click on the grid both end the dialog as accepted.
    accept();
}

void TfrmConsultaCalc::DBGrid1DblClick()
{
    accept();
}

void TfrmConsultaCalc::DBGrid1TitleClick(int column)
{
    // A column outside the model's range is ignored, so fieldAt is only called with a valid
    // column.
    if (column < 0 || column >= RecordGridModel::Columns)
        return;
    RecordSet *records = FDataSource->dataSet();
    const QString name = fieldName(RecordGridModel::fieldAt(column));
    // The search field follows the sort only when HandlerGuard::run reports that the sort went
    // through. That keeps the search box on the column the rows are ordered by.
    const bool sorted = HandlerGuard::run(this, [&] {
        // A click on the title already sorted by still ends a pending edit.
        records->checkBrowseMode();
        records->setIndexFieldNames(name);
    });
    if (sorted)
        JvDBSearchEdit1->setSearchField(name);
}

void TfrmConsultaCalc::keyPressEvent(QKeyEvent *event)
{
    // Esc belongs to the grid (it drops a pending edit); it never closes.
    if (event->matches(QKeySequence::Cancel)) {
        // Accepting the event stops QDialog from turning Esc into reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmConsultaCalc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring, scrolling and focusing happen on the first show only, so the dialog keeps its
    // place if it is shown again.
    if (FShown)
        return;
    FShown = true;
    if (QScreen *where = screen()) {
        const QRect area = where->availableGeometry();
        const QRect frame = frameGeometry();
        // The frame size is used, so the border and title bar are centred too. For example, an
        // area of 1920×1040 and a frame of 600×400 put the top-left corner at 660,320.
        move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    // Scrolling the grid is done once the dialog is shown, so the current record is centred in the
    // visible grid.
    DBGrid1->scrollToCurrent(QAbstractItemView::PositionAtCenter);
    btnOk->setFocus();
}
