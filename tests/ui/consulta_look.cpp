// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the search dialog over the cost window on a few hundred generated
// records and takes pictures of the whole screen with `import -window root`
// when it opens, after a sort and after a search: consulta_look <folder>.
// Run it under xvfb-run; the records live in a temporary data folder.
#include "app/Application.h"
#include "costing/Calculation.h"
#include "store/RecordSet.h"
#include "ui/RecordGrid.h"
#include "ui/SearchEdit.h"
#include "ui/ufrmCalc.h"
#include "ui/ufrmConsultaCalc.h"

#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

// Each record takes the same insert, set, compute and post steps that an edit in the cost window
// takes, so CalculateCostsAndPrices fills the derived fields from the inputs set here before each
// post.
void addRecords(RecordSet &rs, int count)
{
    const char *suppliers[] = {
        "Joalheria Aurora Ltda.", "Ourivesaria São Jorge", "Prata Fina Comércio", "Metais Guaporé S.A.",
        "Atacado Limeira Joias", "Fábrica de Anéis Íris", "Distribuidora Minas Ouro", "Comércio Belo Horizonte",
        "ouro & prata irmãos", "Brilho Real Joias", "Gemas do Norte", "Artesanato Ávila",
        "ABC Folheados", "Abdala Metais Nobres", "D'Ouro Acessórios", "Zirkon Pedras"};
    const char *kinds[] = {"AN", "BR", "CO", "PU", "PI", "TO"};
    // A fixed seed gives the same 300 records on every run, so pictures taken on different runs
    // can be compared.
    std::mt19937 rng(7);
    // Picks one of 10000 evenly spaced points from low towards high and rounds it to cents. For
    // example, with low 80, high 130 and rng() % 10000 = 5000, it computes 80 + 50 * 5000 /
    // 10000.0 = 105, then 10500 / 100 = 105.00.
    auto between = [&](double low, double high) {
        return double(qRound64((low + (high - low) * (rng() % 10000) / 10000.0) * 100)) / 100;
    };
    for (int i = 0; i < count; ++i) {
        rs.insert();
        rs.setString(Field::Fornecedor, QString::fromUtf8(suppliers[rng() % 16]));
        // Records 5, 28, 51 and so on (i % 23 == 5) get no Referencia, so that column has gaps to
        // sort and display.
        if (i % 23 != 5)
            rs.setString(Field::Referencia,
                         QStringLiteral("%1-%2").arg(QLatin1String(kinds[rng() % 6])).arg(1000 + rng() % 9000));
        // Records 7, 38, 69 and so on (i % 31 == 7) get no date. The others fall within 1400 days
        // of the first day of 2011.
        if (i % 31 != 7)
            rs.setDate(QDate(2011, 1, 1).addDays(int(rng() % 1400)));
        rs.setFloat(Field::CotacaoOuro, between(80, 130));
        rs.setFloat(Field::CotacaoPrata, between(1800, 2400));
        rs.setFloat(Field::CotacaoRodio, between(1200, 1600));
        // One bit of the generator chooses between the two fineness values.
        rs.setFloat(Field::Milesimo, rng() % 2 ? 750 : 585);
        rs.setFloat(Field::MaoObra, double(60 + rng() % 30));
        rs.setFloat(Field::PesoPeca, between(1, 15));
        rs.setFloat(Field::PrecoPeca, between(0, 60));
        rs.setFloat(Field::ValorAdicional, between(0, 20));
        rs.setFloat(Field::MargemLucro, between(1.8, 2.6));
        CalculateCostsAndPrices(rs);
        rs.post();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The data folder must point into the temporary directory before Application is constructed,
    // so the records never reach the user's own folder.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Waits 300 ms for painting to settle. It then saves the whole screen through the external
    // `import` tool as "<name>-screen.png" and the window's own grab as "<name>.png".
    auto shot = [&](const QString &name, QWidget *window) {
        QTest::qWait(300);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), out + QLatin1Char('/') + name + QStringLiteral("-screen.png")});
        window->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    };

    TfrmCalc calc;
    addRecords(*calc.dataSet(), 300);
    // Record 120 is made current before the dialog opens, so the dialog starts on a record far
    // from the first.
    calc.dataSet()->moveTo(120);
    calc.show();
    QTest::qWait(200);

    // The dialog gets the cost window's data source, so it browses and moves the same record set.
    TfrmConsultaCalc dialog(calc.dataSource(), &calc);
    dialog.show();
    dialog.activateWindow();
    shot(QStringLiteral("consulta-1-opened"), &dialog);

    RecordGrid *grid = dialog.DBGrid1;
    QHeaderView *titles = grid->horizontalHeader();
    // Clicks 30 px into the third column's title (section 2), which the picture's name marks as
    // the date column.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(2) + 30, titles->height() / 2));
    shot(QStringLiteral("consulta-2-sorted-by-data"), &dialog);

    // Clicks the first column's title before typing, so the search runs with that column chosen.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(0) + 30, titles->height() / 2));
    // The click gives the search edit focus, so the typed letters reach it.
    QTest::mouseClick(dialog.JvDBSearchEdit1, Qt::LeftButton);
    QTest::keyClicks(dialog.JvDBSearchEdit1, QStringLiteral("ouri"));
    shot(QStringLiteral("consulta-3-search-ouri"), &dialog);

    // Clicks 60 px into the grid, 5 px below the top of the row three below the topmost visible
    // one, which selects a row within the view.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(60, grid->rowViewportPosition(grid->topRow() + 3) + 5));
    // Scrolls halfway across, so the picture shows the columns beyond the first screenful.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum() / 2);
    shot(QStringLiteral("consulta-4-scrolled"), &dialog);
    return 0;
}
