#include "ui/ufrmCalc.h"

#include "costing/Calculation.h"
#include "reports/ReportPrint.h"
#include "store/StoreChoice.h"
#include "store/StoreError.h"
#include "store/StoreStartup.h"
#include "ui/BackupStatus.h"
#include "ui/DateEdit.h"
#include "ui/FailureHandler.h"
#include "ui/LinkLabel.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/NumberEdit.h"
#include "ui/TextLineEdit.h"
#include "ui/PendingChangesDialog.h"
#include "ui/WriteFailureText.h"
#include "ui/ufrmBancoDados.h"
#include "ui/ufrmConsultaCalc.h"
#include "widgets/CaptionWidth.h"

#ifdef PC_HAVE_PG
#include "store/pg/PgConnection.h"
#include "store/pg/ServerCopies.h"
#include "store/pg/ServerStartup.h"
#else
struct ServerStore {};
#endif

#include <algorithm>

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

namespace {

constexpr int ClientWidth = 625;
constexpr int ClientHeight = 602;
constexpr int ToolbarHeight = 57;
constexpr int SmallFont = 11;   // 8 pt
constexpr int LargeFont = 19;   // 14 pt

QString hintWithShortcut(const QString &hint, const QKeySequence &shortcut)
{
    if (shortcut.isEmpty())
        return hint;
    return QStringLiteral("%1 (%2)").arg(hint, shortcut.toString(QKeySequence::NativeText));
}

} // namespace

TfrmCalc::TfrmCalc(QWidget *parent)
    : QDialog(parent)
    , ZConnection1(std::make_unique<SqliteConnection>())
    , ClientDataSet1(std::make_unique<RecordSet>())
    , DataSource1(std::make_unique<DataSource>(ClientDataSet1.get()))
    , ppReport1(makePpReport1())
    , ppReport3(makePpReport3())
    , ppDBPipeline1(ClientDataSet1.get())
{
    Look::initResources();
    setObjectName(QStringLiteral("frmCalc"));
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    ppReport1.pipeline = &ppDBPipeline1;
    ppReport3.pipeline = &ppDBPipeline1;

    setWindowTitle(QStringLiteral("Programa de Custos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setSizeGripEnabled(false);
    setModal(true);
    setFont(Look::verdana(SmallFont));
    setStyleSheet(Look::styleSheet());

    buildToolbar();
    buildGroups();
    wireRecordSet();
    FormCreate();
    // Today's copy of calc.db, once it has loaded soundly; it runs after the
    // window is shown and says so only when it fails.
    lblCopia = new BackupStatus(this);
    lblCopia->setFont(Look::verdana(SmallFont));
    lblCopia->setGeometry(367, 533, 242, 51);
    // With the shop's server, each computer's daily copy is of the server's
    // records.
#ifdef PC_HAVE_PG
    if (ClientDataSet1->active() && FServer)
        lblCopia->start(dataFolder(), QDate::currentDate(),
                        ServerCopies::snapshotMaker(FServer->connection->settings()));
#endif
    if (ClientDataSet1->active() && !FServer)
        lblCopia->start(dataFolder());
    updateCommands();
    updatePendingLine();
    CaptionWidth::keepWhole(*this);
}

TfrmCalc::~TfrmCalc()
{
    // The editors are bound to the data link: they go before it does.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

QString TfrmCalc::GetSpecialFolderPath(int Folder) const
{
    return ::GetSpecialFolderPath(Folder);
}

// ------------------------------------------------------------------ building

QAction *TfrmCalc::makeCommand(const char *name, const QString &caption, const QKeySequence &shortcut,
                               const char *picture)
{
    auto *action = new QAction(picture ? Look::icon(QLatin1String(picture)) : QIcon(), caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(hintWithShortcut(caption, shortcut));
    action->setStatusTip(caption);
    addAction(action);
    // Commands with a picture have a button on the toolbar.
    if (picture)
        ActionList1.append(action);
    return action;
}

void TfrmCalc::buildToolbar()
{
    actConsultar = makeCommand("actConsultar", QStringLiteral("Consultar"), QKeySequence(Qt::Key_F3), "consultar");
    DataSetInsert1 = makeCommand("DataSetInsert1", QStringLiteral("Inserir"), QKeySequence(Qt::Key_Insert), "inserir");
    DataSetEdit1 = makeCommand("DataSetEdit1", QStringLiteral("Alterar"), QKeySequence(Qt::Key_F2), "alterar");
    DataSetDelete1 = makeCommand("DataSetDelete1", QStringLiteral("Excluir"),
                                 QKeySequence(Qt::ControlModifier | Qt::Key_Delete), "excluir");
    DataSetCancel1 = makeCommand("DataSetCancel1", QStringLiteral("Cancelar"), QKeySequence(), "cancelar");
    DataSetPost1 = makeCommand("DataSetPost1", QStringLiteral("Gravar"),
                               QKeySequence(Qt::ControlModifier | Qt::Key_S), "gravar");
    actPrintAll = makeCommand("actPrintAll", QStringLiteral("Imprimir"),
                              QKeySequence(Qt::ControlModifier | Qt::Key_P), "imprimir");
    actPrintOne = makeCommand("actPrintOne", QStringLiteral("Listagem"),
                              QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_P), "listagem");
    actFechar = makeCommand("actFechar", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape), "sair");

    connect(actConsultar, &QAction::triggered, this, [this] { Failure::guarded([this] { actConsultarExecute(); }, this); });
    connect(actPrintAll, &QAction::triggered, this, [this] { Failure::guarded([this] { actPrintAllExecute(); }, this); });
    connect(actPrintOne, &QAction::triggered, this, [this] { Failure::guarded([this] { actPrintOneExecute(); }, this); });
    connect(actFechar, &QAction::triggered, this, [this] { actFecharExecute(); });
    // The standard record commands act on the record set of the data link.
    RecordSet *rs = ClientDataSet1.get();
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
    BarManagerBar2->setGeometry(0, 0, ClientWidth, ToolbarHeight);
    BarManagerBar2->setContextMenuPolicy(Qt::PreventContextMenu);
    auto *row = new QHBoxLayout(BarManagerBar2);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);
    static const char *const names[] = {"btnConsultar", "btnInsert", "btnEdit", "btnDelete", "btnCancel",
                                        "btnPost", "btnPrint", "btnList", "btnFechar"};
    for (int i = 0; i < ActionList1.size(); ++i) {
        auto *button = new QToolButton(BarManagerBar2);
        button->setObjectName(QLatin1String(names[i]));
        button->setDefaultAction(ActionList1.at(i));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setFont(Look::verdana(SmallFont));
        button->setMinimumWidth(52);
        row->addWidget(button);
        FButtons.append(button);
    }
    row->addStretch();
}

void TfrmCalc::buildGroups()
{
    auto group = [this](QGroupBox *&box, const char *name, const QString &caption, QRect at) {
        box = new QGroupBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setFont(Look::verdana(SmallFont));
        box->setFocusPolicy(Qt::NoFocus);
        box->setGeometry(at);
    };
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
        label->adjustSize();
        label->move(labelAt);
        editor->setObjectName(QLatin1String(editorName));
        editor->setFont(Look::verdana(pixels));
        editor->ensurePolished();
        editor->setGeometry(editorAt.x(), editorAt.y(), width, editor->sizeHint().height());
    };
    auto money = NumberEdit::Pattern::Money;
    auto decimal = NumberEdit::Pattern::Decimal;

    edtFornecedor = new TextLineEdit(ds, Field::Fornecedor, grpInformacoes);
    place(grpInformacoes, "lblFornecedor", QStringLiteral("Fornecedor"), {16, 24}, edtFornecedor, "edtFornecedor", {101, 23}, 471, SmallFont);
    edtReferencia = new TextLineEdit(ds, Field::Referencia, grpInformacoes);
    place(grpInformacoes, "lblReferencia", QStringLiteral("Referência"), {16, 51}, edtReferencia, "edtReferencia", {101, 50}, 292, SmallFont);
    edtDataCad = new DateEdit(ds, Field::DataCad, grpInformacoes);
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

    for (NumberEdit *derived : {edtCustoOuro, edtCustoPrata, edtCustoRodio, edtPrecoOuro, edtPrecoPrata, edtPrecoRodio})
        derived->setDerived(true);

    // The input editors drive the calculation: on every change of the text
    // they show and right after they pass a typed value.
    for (NumberEdit *input : {edtCotacaoOuro, edtCotacaoPrata, edtCotacaoRodio, edtMilesimo, edtMaoObra, edtPesoPeca,
                              edtPrecoPeca, edtAdicional, edtMargemLucro}) {
        connect(input, &QLineEdit::textChanged, this, &TfrmCalc::CurrencyEditPropertiesChange);
        connect(input, &BoundLineEdit::valuePassed, this, &TfrmCalc::CurrencyEditPropertiesChange);
    }

    const QList<QWidget *> tabOrder = {edtFornecedor, edtReferencia, edtDataCad, edtCotacaoOuro, edtCotacaoPrata,
                                       edtCotacaoRodio, edtMilesimo, edtMaoObra, edtPesoPeca, edtPrecoPeca,
                                       edtAdicional, edtMargemLucro};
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
    lblPendentes->setGeometry(367, 485, 242, 42);
    // Tab reaches its two links after the last editor.
    connect(lblPendentes, &QLabel::linkActivated, this, [this](const QString &link) {
        if (link == QLatin1String("retry"))
            retryPending();
        else
            showPending();
    });
    lblPendentes->hide();

    // The same two from anywhere in the window. Ctrl+Shift with the first
    // letter of each, like "Listagem" (Ctrl+Shift+P): no command of the
    // window and no key of the editors uses them.
    actTentarNovamente = makeCommand("actTentarNovamente", QStringLiteral("Tentar novamente"),
                                     QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_T), nullptr);
    actVerPendentes = makeCommand("actVerPendentes", QStringLiteral("Ver pendentes…"),
                                  QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_V), nullptr);
    lblPendentes->setLinkToolTip(QStringLiteral("retry"), actTentarNovamente->toolTip());
    lblPendentes->setLinkToolTip(QStringLiteral("list"), actVerPendentes->toolTip());
    connect(actTentarNovamente, &QAction::triggered, this, &TfrmCalc::retryPending);
    connect(actVerPendentes, &QAction::triggered, this, &TfrmCalc::showPending);
}

void TfrmCalc::wireRecordSet()
{
    RecordSet *rs = ClientDataSet1.get();
    FCarryOver.attach(*rs);
    rs->afterPost = [this](RecordSet &) { ClientDataSet1AfterPost(); };
    rs->afterDelete = [this](RecordSet &) { ClientDataSet1AfterDelete(); };
    connect(rs, &RecordSet::stateChanged, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::currentChanged, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::listReset, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::rowInserted, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::rowRemoved, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::writeFailed, this, &TfrmCalc::ClientDataSet1WriteFailed);
    connect(rs, &RecordSet::pendingCountChanged, this, &TfrmCalc::updatePendingLine);
}

// ------------------------------------------------------------------ handlers

void TfrmCalc::FormCreate()
{
#ifdef PC_HAVE_PG
    const StoreChoice choice = StoreChoice::load();
    if (choice.server) {
        openOnServer(choice.settings);
        return;
    }
#endif
    try {
        runStoreStartup(*ZConnection1, *ClientDataSet1);
    } catch (...) {
        // The window still opens, empty, with the record commands unavailable.
        Failure::reportCurrent(parentWidget());
    }
}

void TfrmCalc::openOnServer(const ServerSettings &settings)
{
#ifdef PC_HAVE_PG
    FServer = std::make_unique<ServerStore>();
    ServerSettings s = settings;
    s.password = ServerPassword::get();
    for (bool asked = false;; asked = true) {
        try {
            runServerStartup(*FServer, s, *ClientDataSet1);
            return;
        } catch (const AppError &) {
            // A password is asked once per session, when the server wants one.
            if (!asked && s.password.isEmpty() && FServer->connection
                && FServer->connection->lastFailure() == PgConnection::Failure::Password
                && ServerPassword::ask(parentWidget(), s)) {
                s.password = ServerPassword::get();
                continue;
            }
            FOpenRefused = true;
            Failure::reportCurrent(parentWidget());
            return;
        }
    }
#else
    Q_UNUSED(settings);
#endif
}

void TfrmCalc::FormShow()
{
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    edtFornecedor->setFocus(Qt::OtherFocusReason);
    edtFornecedor->selectAll();
}

void TfrmCalc::actConsultarExecute()
{
    // A fresh dialog each time; whatever it leaves current stays current.
    TfrmConsultaCalc frmConsultaCalc(DataSource1.get(), this);
    frmConsultaCalc.exec();
}

void TfrmCalc::actPrintAllExecute()
{
    printReport(ppReport1, this);
}

void TfrmCalc::actPrintOneExecute()
{
    printReport(ppReport3, this);
}

void TfrmCalc::actFecharExecute()
{
    close();
}

void TfrmCalc::CurrencyEditPropertiesChange()
{
    if (ClientDataSet1->active())
        CalculateCostsAndPrices(*ClientDataSet1);
}

void TfrmCalc::ClientDataSet1AfterPost()
{
    FSaving = true;
    Failure::guarded([this] { ClientDataSet1->applyUpdates(-1); }, this);
    FSaving = false;
}

void TfrmCalc::ClientDataSet1AfterDelete()
{
    FSaving = true;
    Failure::guarded([this] { ClientDataSet1->applyUpdates(-1); }, this);
    FSaving = false;
}

void TfrmCalc::ClientDataSet1WriteFailed(const QList<WriteFailure> &failures)
{
    FLastFailures = failures;
    updatePendingLine();
    if (FRetrying)
        return;
    // The save that caused this write may well have landed: say so, and
    // which older changes are still pending, so nobody types it again.
    WriteFailure landed;
    const WriteFailure &last = ClientDataSet1->lastChange();
    if (FSaving && last.seq != 0
        && std::none_of(failures.begin(), failures.end(), [&last](const WriteFailure &f) { return f.seq == last.seq; }))
        landed = last;
    MessageBox::showWarning(this, WriteFailureText::warning(failures, landed));
}

void TfrmCalc::retryPending()
{
    if (!ClientDataSet1->active())
        return;
    Failure::guarded(
        [this] {
            ClientDataSet1->checkBrowseMode();
            ClientDataSet1->applyUpdates(-1);
        },
        this);
}

void TfrmCalc::showPending()
{
    if (!ClientDataSet1->active())
        return;
    PendingChangesDialog dialog(ClientDataSet1.get(), this);
    dialog.exec();
    updatePendingLine();
}

// ------------------------------------------------------------------ state

void TfrmCalc::updateCommands()
{
    const RecordSet &rs = *ClientDataSet1;
    const bool open = rs.active();
    DataSetInsert1->setEnabled(open);
    DataSetEdit1->setEnabled(open && rs.state() == DataSetState::Browse);
    DataSetDelete1->setEnabled(open && rs.storedRecordCount() > 0);
    DataSetCancel1->setEnabled(open && rs.isEditing());
    DataSetPost1->setEnabled(open && rs.isEditing());
}

void TfrmCalc::updatePendingLine()
{
    const int pending = ClientDataSet1->active() ? ClientDataSet1->pendingCount() : 0;
    lblPendentes->setText(pending > 0 ? QStringLiteral("%1<br><a href=\"retry\">Tentar novamente</a> &middot; "
                                                       "<a href=\"list\">Ver pendentes…</a>")
                                            .arg(WriteFailureText::pendingLine(pending).toHtmlEscaped())
                                      : QString());
    lblPendentes->setVisible(pending > 0);
    actTentarNovamente->setEnabled(pending > 0);
    actVerPendentes->setEnabled(pending > 0);
}

bool TfrmCalc::confirmClose()
{
    while (ClientDataSet1->active() && ClientDataSet1->pendingCount() > 0) {
        MessageRequest question;
        question.parent = this;
        question.icon = MessageIcon::Warning;
        question.title = MessageBox::applicationTitle();
        question.text = WriteFailureText::closeQuestion(ClientDataSet1->pendingCount(), FLastFailures);
        question.buttons = {QStringLiteral("Tentar novamente"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")};
        question.defaultButton = 0;
        question.escapeButton = 2;
        const int answer = MessageBox::show(question);
        if (answer == 1)
            return true;
        if (answer != 0)
            return false;
        // The window is closing: an unsaved edit is dropped, as always, so
        // that only the changes already saved are sent again.
        FRetrying = true;
        Failure::guarded(
            [this] {
                ClientDataSet1->cancel();
                ClientDataSet1->applyUpdates(-1);
            },
            this);
        FRetrying = false;
    }
    return true;
}

QList<WriteFailure> TfrmCalc::finishForQuit()
{
    if (!ClientDataSet1->active())
        return {};
    FRetrying = true;
    try {
        ClientDataSet1->cancel();
        if (ClientDataSet1->pendingCount() > 0)
            ClientDataSet1->applyUpdates(-1);
    } catch (...) {
        // Whatever failed stays pending and is reported below.
    }
    FRetrying = false;
    return ClientDataSet1->pendingChanges();
}

void TfrmCalc::reject()
{
    if (!confirmClose())
        return;
    QDialog::reject();
}

void TfrmCalc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

bool TfrmCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // An enabled command takes its key from the editor; a disabled one
        // leaves it to the editor.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        const QList<QAction *> commands = actions();
        for (QAction *action : commands) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                key->ignore();
                return true;
            }
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}
