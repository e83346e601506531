// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "costing/CarryOver.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportPipeline.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "ui/DataSource.h"

#include <QDialog>
#include <QList>

#include <memory>

class BackupStatus;
struct ServerSettings;
struct ServerStore;
class DateEdit;
class LinkLabel;
class NumberEdit;
class QAction;
class QGroupBox;
class QLabel;
class QToolButton;
class TextLineEdit;

// The cost window: one cost record at a time in eighteen bound editors, the
// toolbar of record commands, the search dialog and the two listings. It
// owns the connection, the record set, the report definitions and the
// carry-over values, all loaded afresh each time it is created.
class TfrmCalc final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCalc(QWidget *parent = nullptr);
    ~TfrmCalc() override;

    QString GetSpecialFolderPath(int Folder) const;

    RecordSet *dataSet() const { return ClientDataSet1.get(); }
    DataSource *dataSource() const { return DataSource1.get(); }

    // The program is being ended by the system: an unsaved edit is dropped,
    // as closing drops it, and the pending changes get one more attempt,
    // without boxes. Returns the changes that still did not land.
    QList<WriteFailure> finishForQuit();

    // The shop's server could not be reached or refused: the reason has
    // been shown and the window is not to be opened on an empty list.
    bool openRefused() const { return FOpenRefused; }

private:
    // Store, data link and reports. The data link is declared after the
    // record set so that it goes first.
    std::unique_ptr<SqliteConnection> ZConnection1;
    std::unique_ptr<ServerStore> FServer; // in server mode only
    bool FOpenRefused = false;
    std::unique_ptr<RecordSet> ClientDataSet1;
    std::unique_ptr<DataSource> DataSource1;
    CarryOver FCarryOver;
    ReportDefinition ppReport1;
    ReportDefinition ppReport3;
    ReportPipeline ppDBPipeline1;

    // Toolbar and commands.
    QWidget *BarManagerBar2 = nullptr;
    QAction *actConsultar = nullptr;
    QAction *DataSetInsert1 = nullptr;
    QAction *DataSetEdit1 = nullptr;
    QAction *DataSetDelete1 = nullptr;
    QAction *DataSetCancel1 = nullptr;
    QAction *DataSetPost1 = nullptr;
    QAction *actPrintAll = nullptr;
    QAction *actPrintOne = nullptr;
    QAction *actFechar = nullptr;
    QList<QAction *> ActionList1;
    // The pending line's two links as commands with keys.
    QAction *actTentarNovamente = nullptr;
    QAction *actVerPendentes = nullptr;
    QList<QToolButton *> FButtons;

    // Groups and editors.
    QGroupBox *grpInformacoes = nullptr;
    QGroupBox *grpCotacao = nullptr;
    QGroupBox *grpCustoMercPronta = nullptr;
    QGroupBox *grpParametros = nullptr;
    QGroupBox *grpPrecoVenda = nullptr;
    TextLineEdit *edtFornecedor = nullptr;
    TextLineEdit *edtReferencia = nullptr;
    DateEdit *edtDataCad = nullptr;
    NumberEdit *edtCotacaoOuro = nullptr;
    NumberEdit *edtCotacaoPrata = nullptr;
    NumberEdit *edtCotacaoRodio = nullptr;
    NumberEdit *edtMilesimo = nullptr;
    NumberEdit *edtMaoObra = nullptr;
    NumberEdit *edtPesoPeca = nullptr;
    NumberEdit *edtPrecoPeca = nullptr;
    NumberEdit *edtAdicional = nullptr;
    NumberEdit *edtMargemLucro = nullptr;
    NumberEdit *edtCustoOuro = nullptr;
    NumberEdit *edtCustoPrata = nullptr;
    NumberEdit *edtCustoRodio = nullptr;
    NumberEdit *edtPrecoOuro = nullptr;
    NumberEdit *edtPrecoPrata = nullptr;
    NumberEdit *edtPrecoRodio = nullptr;
    LinkLabel *lblPendentes = nullptr;
    BackupStatus *lblCopia = nullptr;

    QList<WriteFailure> FLastFailures;
    bool FShown = false;
    bool FRetrying = false;
    bool FSaving = false; // a save or delete is being written through

    void buildToolbar();
    void buildGroups();
    QAction *makeCommand(const char *name, const QString &caption, const QKeySequence &shortcut,
                         const char *picture);
    void wireRecordSet();

    // Handlers.
    void FormCreate();
    void openOnServer(const ServerSettings &settings);
    void FormShow();
    void actConsultarExecute();
    void actPrintAllExecute();
    void actPrintOneExecute();
    void actFecharExecute();
    void CurrencyEditPropertiesChange();
    void ClientDataSet1AfterPost();
    void ClientDataSet1AfterDelete();
    void ClientDataSet1WriteFailed(const QList<WriteFailure> &failures);

    void updateCommands();
    void updatePendingLine();
    // The pending line's two actions: send everything again now, or list
    // the pending changes to give one up.
    void retryPending();
    void showPending();
    bool confirmClose();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void reject() override;
};
