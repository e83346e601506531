// SPDX-License-Identifier: GPL-3.0-or-later
// The cost window's toolbar, groups and editors, laid out as the window
// was designed: fixed places in a window of fixed size.
#include "ui/ufrmCalc.h"

#include "ui/DateEdit.h"
#include "ui/LinkLabel.h"
#include "ui/NumberEdit.h"
#include "ui/TextLineEdit.h"
#include "ui/ufrmCalcMetrics.h"
#include "widgets/FailureHandler.h"
#include "widgets/Look.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace CalcMetrics;

namespace {

QString hintWithShortcut(const QString &hint, const QKeySequence &shortcut)
{
    if (shortcut.isEmpty())
        return hint;
    return QStringLiteral("%1 (%2)").arg(hint, shortcut.toString(QKeySequence::NativeText));
}

} // namespace

// Builds one command owned by the window. WindowShortcut makes its key work from any widget in the
// window. The tooltip carries the key so the user can see it. A null picture gives an empty icon
// and keeps the command off the toolbar.
QAction *TfrmCalc::makeCommand(const char *name, const QString &caption, const QKeySequence &shortcut,
                               const char *picture)
{
    auto *action = new QAction(picture ? Look::icon(QLatin1String(picture)) : QIcon(), caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(hintWithShortcut(caption, shortcut));
    action->setStatusTip(caption);
    // A QAction's shortcut only fires once the action is added to a widget. Without this, the two
    // pending-line commands, which have no button, would have dead keys.
    addAction(action);
    // Commands with a picture have a button on the toolbar.
    if (picture)
        ActionList1.append(action);
    return action;
}

// Must run after ClientDataSet1 exists, because the record commands capture its pointer. The order
// of the makeCommand calls fixes the order of ActionList1, and so the order of the buttons.
void TfrmCalc::buildToolbar()
{
    actConsultar = makeCommand("actConsultar", QStringLiteral("Consultar"), QKeySequence(Qt::Key_F3), "consultar");
    DataSetInsert1 = makeCommand("DataSetInsert1", QStringLiteral("Inserir"), QKeySequence(Qt::Key_Insert), "inserir");
    DataSetEdit1 = makeCommand("DataSetEdit1", QStringLiteral("Alterar"), QKeySequence(Qt::Key_F2), "alterar");
    DataSetDelete1 = makeCommand("DataSetDelete1", QStringLiteral("Excluir"),
                                 QKeySequence(Qt::ControlModifier | Qt::Key_Delete), "excluir");
    // Cancel has no key; with an empty sequence, hintWithShortcut leaves its tooltip as plain
    // "Cancelar".
    DataSetCancel1 = makeCommand("DataSetCancel1", QStringLiteral("Cancelar"), QKeySequence(), "cancelar");
    DataSetPost1 = makeCommand("DataSetPost1", QStringLiteral("Gravar"),
                               QKeySequence(Qt::ControlModifier | Qt::Key_S), "gravar");
    actPrintAll = makeCommand("actPrintAll", QStringLiteral("Imprimir"),
                              QKeySequence(Qt::ControlModifier | Qt::Key_P), "imprimir");
    actPrintOne = makeCommand("actPrintOne", QStringLiteral("Listagem"),
                              QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_P), "listagem");
    // Escape is bound to Sair for the whole window, so Esc from any editor reaches
    // actFecharExecute.
    actFechar = makeCommand("actFechar", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape), "sair");

    // The three window commands run their handlers through Failure::guarded, with the window
    // passed along; Sair below is connected directly instead.
    connect(actConsultar, &QAction::triggered, this, [this] { Failure::guarded([this] { actConsultarExecute(); }, this); });
    connect(actPrintAll, &QAction::triggered, this, [this] { Failure::guarded([this] { actPrintAllExecute(); }, this); });
    connect(actPrintOne, &QAction::triggered, this, [this] { Failure::guarded([this] { actPrintOneExecute(); }, this); });
    connect(actFechar, &QAction::triggered, this, [this] { actFecharExecute(); });
    // The standard record commands act on the record set of the data link.
    RecordSet *rs = ClientDataSet1.get();
    // rs is taken once here, so the record commands keep acting on the record set that existed
    // when the toolbar was built.
    connect(DataSetInsert1, &QAction::triggered, this, [this, rs] { Failure::guarded([rs] { rs->insert(); }, this); });
    connect(DataSetEdit1, &QAction::triggered, this, [this, rs] { Failure::guarded([rs] { rs->edit(); }, this); });
    connect(DataSetDelete1, &QAction::triggered, this, [this, rs] { Failure::guarded([rs] { rs->deleteRecord(); }, this); });
    connect(DataSetCancel1, &QAction::triggered, this, [this, rs] { Failure::guarded([rs] { rs->cancel(); }, this); });
    connect(DataSetPost1, &QAction::triggered, this, [this, rs] { Failure::guarded([rs] { rs->post(); }, this); });

    // "Atalhos": one fixed row across the top, nothing to move or customise.
    BarManagerBar2 = new QWidget(this);
    BarManagerBar2->setObjectName(QStringLiteral("BarManagerBar2"));
    BarManagerBar2->setWindowTitle(QStringLiteral("Atalhos"));
    BarManagerBar2->setAttribute(Qt::WA_StyledBackground);
    // The bar is a plain widget in a fixed place: the full client width (625) and ToolbarHeight
    // (57) tall, at the top-left corner.
    BarManagerBar2->setGeometry(0, 0, ClientWidth, ToolbarHeight);
    BarManagerBar2->setContextMenuPolicy(Qt::PreventContextMenu);
    auto *row = new QHBoxLayout(BarManagerBar2);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);
    // The names are matched to ActionList1 by position. Each command given a picture needs a name
    // in the same place here. The two pending-line commands have no picture and add none.
    static const char *const names[] = {"btnConsultar", "btnInsert", "btnEdit", "btnDelete", "btnCancel",
                                        "btnPost", "btnPrint", "btnList", "btnFechar"};
    for (int i = 0; i < ActionList1.size(); ++i) {
        auto *button = new QToolButton(BarManagerBar2);
        button->setObjectName(QLatin1String(names[i]));
        // The default action supplies the button's text, icon, tooltip and enabled state, so
        // updating the action updates the button.
        button->setDefaultAction(ActionList1.at(i));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        // No focus, so clicking a button leaves the focus in the editor being typed in.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setFont(Look::verdana(SmallFont));
        button->setMinimumWidth(52);
        row->addWidget(button);
        FButtons.append(button);
    }
    // The stretch keeps the buttons packed at the left of the fixed-width bar.
    row->addStretch();
}

// Needs DataSource1 to exist already, since every editor is bound to it. The places are design
// pixels inside the 625×602 client area; for example, grpParametros ends at 327+257 = 584, below
// the toolbar's 57 and within the 602 height.
void TfrmCalc::buildGroups()
{
    // The group pointer is taken by reference, so the lambda fills the member itself.
    auto group = [this](QGroupBox *&box, const char *name, const QString &caption, QRect at) {
        box = new QGroupBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setFont(Look::verdana(SmallFont));
        box->setFocusPolicy(Qt::NoFocus);
        box->setGeometry(at);
    };
    // Each row of groups starts below the previous one: Informações ends at 72+89 = 161, and the
    // next row starts at 171.
    group(grpInformacoes, "grpInformacoes", QStringLiteral("Informações"), QRect(16, 72, 593, 89));
    group(grpCotacao, "grpCotacao", QStringLiteral("Cotação"), QRect(16, 171, 337, 146));
    group(grpCustoMercPronta, "grpCustoMercPronta", QStringLiteral("Custo Mercadoria Pronta"), QRect(367, 171, 242, 146));
    group(grpParametros, "grpParametros", QStringLiteral("Parâmetros"), QRect(16, 327, 337, 257));
    group(grpPrecoVenda, "grpPrecoVenda", QStringLiteral("Preço de Venda"), QRect(367, 327, 242, 146));

    DataSource *ds = DataSource1.get();
    // Places a bold label and its editor; the editor takes the height its font needs.
    auto place = [](QGroupBox *box, const char *labelName, const QString &caption, QPoint labelAt,
                    BoundLineEdit *editor, const char *editorName, QPoint editorAt, int width, int pixels) {
        auto *label = new QLabel(caption, box);
        label->setObjectName(QLatin1String(labelName));
        label->setFont(Look::verdana(pixels, true));
        label->setFocusPolicy(Qt::NoFocus);
        // The label is sized to its bold text before it is moved, so its width fits the caption.
        label->adjustSize();
        label->move(labelAt);
        editor->setObjectName(QLatin1String(editorName));
        editor->setFont(Look::verdana(pixels));
        // Polishing first applies the style and the font just set, so the sizeHint read below
        // reflects that font and not the default one.
        editor->ensurePolished();
        // The editor sits one pixel above its label (23 against 24), and its height follows its
        // font, so LargeFont rows come out taller than SmallFont ones.
        editor->setGeometry(editorAt.x(), editorAt.y(), width, editor->sizeHint().height());
    };
    // Money is used for quotes, the piece price, the additional value and every result. Decimal is
    // used for milésimo, labour, weight and margin.
    auto money = NumberEdit::Pattern::Money;
    auto decimal = NumberEdit::Pattern::Decimal;

    edtFornecedor = new TextLineEdit(ds, Field::Fornecedor, grpInformacoes);
    place(grpInformacoes, "lblFornecedor", QStringLiteral("Fornecedor"), {16, 24}, edtFornecedor, "edtFornecedor", {101, 23}, 471, SmallFont);
    edtReferencia = new TextLineEdit(ds, Field::Referencia, grpInformacoes);
    place(grpInformacoes, "lblReferencia", QStringLiteral("Referência"), {16, 51}, edtReferencia, "edtReferencia", {101, 50}, 292, SmallFont);
    edtDataCad = new DateEdit(ds, Field::DataCad, grpInformacoes);
    // Data shares the Referência row; Referência's editor ends at 101+292 = 393, before the Data
    // label at 411.
    place(grpInformacoes, "lblDataCad", QStringLiteral("Data"), {411, 51}, edtDataCad, "edtDataCad", {451, 50}, 121, SmallFont);

    edtCotacaoOuro = new NumberEdit(ds, Field::CotacaoOuro, money, grpCotacao);
    place(grpCotacao, "lblCotacaoOuro", QStringLiteral("Cotação Ouro"), {16, 23}, edtCotacaoOuro, "edtCotacaoOuro", {192, 22}, 121, LargeFont);
    edtCotacaoPrata = new NumberEdit(ds, Field::CotacaoPrata, money, grpCotacao);
    place(grpCotacao, "lblCotacaoPrata", QStringLiteral("Cotação Prata"), {16, 60}, edtCotacaoPrata, "edtCotacaoPrata", {192, 59}, 121, LargeFont);
    edtCotacaoRodio = new NumberEdit(ds, Field::CotacaoRodio, money, grpCotacao);
    place(grpCotacao, "lblCotacaoRodio", QStringLiteral("Cotação Rodio"), {16, 97}, edtCotacaoRodio, "edtCotacaoRodio", {192, 96}, 121, LargeFont);

    edtMilesimo = new NumberEdit(ds, Field::Milesimo, decimal, grpParametros);
    place(grpParametros, "lblMilesimo", QStringLiteral("Milésimo"), {16, 23}, edtMilesimo, "edtMilesimo", {192, 22}, 121, LargeFont);
    edtMaoObra = new NumberEdit(ds, Field::MaoObra, decimal, grpParametros);
    place(grpParametros, "lblMaoObra", QStringLiteral("Mão de Obra"), {16, 60}, edtMaoObra, "edtMaoObra", {192, 59}, 121, LargeFont);
    edtPesoPeca = new NumberEdit(ds, Field::PesoPeca, decimal, grpParametros);
    place(grpParametros, "lblPesoPeca", QStringLiteral("Peso da Peça"), {16, 97}, edtPesoPeca, "edtPesoPeca", {192, 96}, 121, LargeFont);
    edtPrecoPeca = new NumberEdit(ds, Field::PrecoPeca, money, grpParametros);
    place(grpParametros, "lblPrecoPeca", QStringLiteral("Preço da Peça"), {16, 134}, edtPrecoPeca, "edtPrecoPeca", {192, 133}, 121, LargeFont);
    edtAdicional = new NumberEdit(ds, Field::ValorAdicional, money, grpParametros);
    place(grpParametros, "lblAdicional", QStringLiteral("Valor Adicional"), {16, 171}, edtAdicional, "edtAdicional", {192, 170}, 121, LargeFont);
    edtMargemLucro = new NumberEdit(ds, Field::MargemLucro, decimal, grpParametros);
    place(grpParametros, "lblMargemLucro", QStringLiteral("Margem Lucro"), {16, 208}, edtMargemLucro, "edtMargemLucro", {192, 207}, 121, LargeFont);

    edtCustoOuro = new NumberEdit(ds, Field::CustoOuro, money, grpCustoMercPronta);
    // The result groups put their editors at x 100 rather than 192, since their one-word labels
    // are short.
    place(grpCustoMercPronta, "lblCustoOuro", QStringLiteral("Ouro"), {16, 23}, edtCustoOuro, "edtCustoOuro", {100, 22}, 121, LargeFont);
    edtCustoPrata = new NumberEdit(ds, Field::CustoPrata, money, grpCustoMercPronta);
    place(grpCustoMercPronta, "lblCustoPrata", QStringLiteral("Prata"), {16, 60}, edtCustoPrata, "edtCustoPrata", {100, 59}, 121, LargeFont);
    edtCustoRodio = new NumberEdit(ds, Field::CustoRodio, money, grpCustoMercPronta);
    place(grpCustoMercPronta, "lblCustoRodio", QStringLiteral("Rodio"), {16, 97}, edtCustoRodio, "edtCustoRodio", {100, 96}, 121, LargeFont);

    edtPrecoOuro = new NumberEdit(ds, Field::VendaOuro, money, grpPrecoVenda);
    place(grpPrecoVenda, "lblPrecoOuro", QStringLiteral("Ouro"), {16, 23}, edtPrecoOuro, "edtPrecoOuro", {100, 22}, 121, LargeFont);
    edtPrecoPrata = new NumberEdit(ds, Field::VendaPrata, money, grpPrecoVenda);
    place(grpPrecoVenda, "lblPrecoPrata", QStringLiteral("Prata"), {16, 60}, edtPrecoPrata, "edtPrecoPrata", {100, 59}, 121, LargeFont);
    edtPrecoRodio = new NumberEdit(ds, Field::VendaRodio, money, grpPrecoVenda);
    place(grpPrecoVenda, "lblPrecoRodio", QStringLiteral("Rodio"), {16, 97}, edtPrecoRodio, "edtPrecoRodio", {100, 96}, 121, LargeFont);

    // The six result editors are marked derived. They are neither connected to the calculation nor
    // in the tab order below.
    for (NumberEdit *derived : {edtCustoOuro, edtCustoPrata, edtCustoRodio, edtPrecoOuro, edtPrecoPrata, edtPrecoRodio})
        derived->setDerived(true);

    // The input editors drive the calculation: on every change of the text
    // they show and right after they pass a typed value.
    for (NumberEdit *input : {edtCotacaoOuro, edtCotacaoPrata, edtCotacaoRodio, edtMilesimo, edtMaoObra, edtPesoPeca,
                              edtPrecoPeca, edtAdicional, edtMargemLucro}) {
        // textChanged fires on every text change, including text set by the program. valuePassed
        // fires right after a typed value is passed on, so the calculation runs on both.
        connect(input, &QLineEdit::textChanged, this, &TfrmCalc::CurrencyEditPropertiesChange);
        connect(input, &BoundLineEdit::valuePassed, this, &TfrmCalc::CurrencyEditPropertiesChange);
    }

    // Only the twelve input editors (three text or date fields, three quotes, six parameters) are
    // chained; the derived ones are left out.
    const QList<QWidget *> tabOrder = {edtFornecedor, edtReferencia, edtDataCad, edtCotacaoOuro, edtCotacaoPrata,
                                       edtCotacaoRodio, edtMilesimo, edtMaoObra, edtPesoPeca, edtPrecoPeca,
                                       edtAdicional, edtMargemLucro};
    // Chains each pair in turn, so twelve editors give eleven setTabOrder calls.
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i), tabOrder.at(i + 1));
    // The record commands' keys come before the editors' own use of them.
    for (BoundLineEdit *editor : findChildren<BoundLineEdit *>())
        editor->installEventFilter(this);

    // Changes that could not be written stay visible until they land.
    lblPendentes = new LinkLabel(this);
    lblPendentes->setObjectName(QStringLiteral("lblPendentes"));
    lblPendentes->setFont(Look::verdana(SmallFont, true));
    lblPendentes->setWordWrap(true);
    lblPendentes->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Sits under Preço de Venda (327+146 = 473, so 12 pixels of gap), at the same x and width as
    // that group.
    lblPendentes->setGeometry(367, 485, 242, 42);
    // Tab reaches its two links after the last editor.
    connect(lblPendentes, &QLabel::linkActivated, this, [this](const QString &link) {
        // Only the "retry" link retries; any other link, such as "list", opens the list of pending
        // changes.
        if (link == QLatin1String("retry"))
            retryPending();
        else
            showPending();
    });
    // Hidden from the start; the window builds with no failures to show.
    lblPendentes->hide();

    // The same two from anywhere in the window. Ctrl+Shift with the first
    // letter of each, like "Listagem" (Ctrl+Shift+P): no command of the
    // window and no key of the editors uses them.
    actTentarNovamente = makeCommand("actTentarNovamente", QStringLiteral("Tentar novamente"),
                                     QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_T), nullptr);
    // With a null picture, neither command gets a toolbar button, but addAction in makeCommand
    // keeps their keys live.
    actVerPendentes = makeCommand("actVerPendentes", QStringLiteral("Ver pendentes…"),
                                  QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_V), nullptr);
    // The link tooltips reuse the commands' tooltips, which already carry the keys, e.g. "Tentar
    // novamente" followed by Ctrl+Shift+T in native text.
    lblPendentes->setLinkToolTip(QStringLiteral("retry"), actTentarNovamente->toolTip());
    lblPendentes->setLinkToolTip(QStringLiteral("list"), actVerPendentes->toolTip());
    // These two connect directly to the handlers, without Failure::guarded.
    connect(actTentarNovamente, &QAction::triggered, this, &TfrmCalc::retryPending);
    connect(actVerPendentes, &QAction::triggered, this, &TfrmCalc::showPending);
}
