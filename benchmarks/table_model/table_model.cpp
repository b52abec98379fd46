// The column-spec model under its two views, offscreen, with 10,000 and
// 100,000 rows of a tenant-like record: a model reset until the visible rows
// are painted, a scroll to the end, and the re-sort of a grouped list (the
// alphabetical cards of the tenants and landlords). Each figure should grow
// with the rows no faster than they do.
#include "foundation/list/alphabetical_groups.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// Times a column model and its two views over generated records, and the alphabetical grouping of
// their names. The records are made once per row count and shared by the benchmarks, so making
// them stays outside the timed loops. Shown ties one model to one visible view, and its paint()
// forces pending layout and drawing to finish inside the measured time. The style is set in main
// before any view exists, so the views are measured with the fonts and style sheet already in
// place.
struct Tenant {
    QString name;
    QString email;
    QString code;
    QString phone;
    QString unit;
    QString status;
    double rent = 0;
};

// Keeps each list by its count, because the benchmark library may call a function several times
// while settling on an iteration count, and the table and card runs ask for the same sizes.
const QList<Tenant>& tenants(qsizetype count)
{
    static QMap<qsizetype, QList<Tenant>> made;
    auto it = made.find(count);
    if (it != made.end())
        return *it;
    static const char* first[] = {"Amina", "Brian", "Grace", "Peter", "Wanjiku", "Otieno", "Akinyi", "Kamau", "Njeri", "Mwangi"};
    static const char* last[] = {"Wanjiru", "Otieno", "Achieng", "Kamau", "Mutua", "Odhiambo", "Chebet", "Kiptoo"};
    static const char* statuses[] = {"active", "pending", "moved_out"};
    QList<Tenant> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2 %3").arg(QLatin1String(first[(i * 7) % 10]), QLatin1String(last[(i * 3) % 8])).arg(i);
        rows.append({name, name.toLower().replace(QLatin1Char(' '), QLatin1Char('.')) + QStringLiteral("@example.co.ke"),
                     QStringLiteral("TN-%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("+2547%1").arg(10000000 + i),
                     QStringLiteral("B-%1").arg(i % 400), QLatin1String(statuses[i % 3]), 18000.0 + double(i % 50) * 500});
    }
    return *made.insert(count, rows);
}

using Model = ColumnTableModel<Tenant>;

QList<Model::Column> columns()
{
    Model::Column name;
    name.headerText = QStringLiteral("TENANT");
    name.width = 150;
    name.text = [](const Tenant& t) { return t.name; };
    name.subText = [](const Tenant& t) { return t.email; };
    name.weight = QFont::DemiBold;
    Model::Column code;
    code.headerText = QStringLiteral("CODE");
    code.text = [](const Tenant& t) { return t.code; };
    Model::Column phone;
    phone.headerText = QStringLiteral("PHONE");
    phone.text = [](const Tenant& t) { return t.phone; };
    Model::Column unit;
    unit.headerText = QStringLiteral("UNIT");
    unit.text = [](const Tenant& t) { return t.unit; };
    Model::Column rent;
    rent.headerText = QStringLiteral("RENT");
    rent.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Two decimals at all times: a rent of 19500 reads "KES 19500.00".
    rent.text = [](const Tenant& t) { return QStringLiteral("KES %1").arg(t.rent, 0, 'f', 2); };
    Model::Column status;
    status.headerText = QStringLiteral("STATUS");
    status.badge = true;
    status.text = [](const Tenant& t) { return t.status; };
    // Only "active" is green; "pending" and "moved_out" both come out orange.
    status.color = [](const Tenant& t) { return t.status == QLatin1String("active") ? Material::green : Material::orange; };
    auto actions = Model::actionsCell(QStringLiteral("ACTIONS"));
    return {name, code, phone, unit, rent, status, actions};
}

// The returned function ignores the record and builds the same two actions on each call.
Model::Actions actions()
{
    return [](const Tenant&) {
        RowAction view, edit;
        view.key = QStringLiteral("view");
        view.text = QStringLiteral("View Details");
        edit.key = QStringLiteral("edit");
        edit.text = QStringLiteral("Edit");
        return QList<RowAction>{view, edit};
    };
}

template <class View>
struct Shown {
    // Declared before the view, so it is destroyed after it: the view holds a plain pointer to the
    // model.
    Model model{columns(), actions()};
    View view;
    Shown()
    {
        view.resize(1200, 800);
        view.setModel(&model);
        view.show();
        // Handles the first show before any timing starts.
        QCoreApplication::processEvents();
    }
    // The delayed layout, then a synchronous paint of what is visible.
    void paint()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // repaint() draws before it returns, whereas update() would only schedule the drawing and
        // could leave it outside the timed step.
        view.viewport()->repaint();
    }
};

template <class View>
void BM_ResetToPainted(benchmark::State& state)
{
    const QList<Tenant>& rows = tenants(state.range(0));
    Shown<View> shown;
    for (auto _ : state) {
        // One iteration is a full reset plus the paint of the visible part; the window is already
        // up and the rows already made.
        shown.model.setRows(rows);
        shown.paint();
    }
    // Counts rows, not resets: 50 iterations over 10,000 rows are 500,000 items. If time grows in
    // step with the rows, the items per second stay level between the two sizes.
    state.SetItemsProcessed(state.iterations() * rows.size());
}

template <class View>
void BM_ScrollToEnd(benchmark::State& state)
{
    const QList<Tenant>& rows = tenants(state.range(0));
    Shown<View> shown;
    // Filled and painted once before the loop, so the reset is not part of the scroll's time.
    shown.model.setRows(rows);
    shown.paint();
    for (auto _ : state) {
        shown.view.scrollToBottom();
        shown.paint();
        // The way back to the top is not timed, but it is needed: without it, every scroll after
        // the first would already be at the end.
        state.PauseTiming();
        shown.view.scrollToTop();
        shown.paint();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}

void BM_AlphabeticalRegroup(benchmark::State& state)
{
    const QList<Tenant>& rows = tenants(state.range(0));
    // The names are copied out beforehand, so the loop times the grouping alone.
    QStringList names;
    for (const Tenant& t : rows)
        names << t.name;
    for (auto _ : state) {
        auto entries = AlphabeticalGroups::build(names);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}

BENCHMARK_TEMPLATE(BM_ResetToPainted, ListTableView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ResetToPainted, ListCardView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ScrollToEnd, ListTableView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ScrollToEnd, ListCardView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphabeticalRegroup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The look the client paints with: its fonts, palette and style sheet.
    AppFonts::ensureLoaded();
    // Set once the fonts are loaded, and after QApplication exists, which Qt's font handling
    // needs.
    QApplication::setFont(AppFonts::font(14));
    const AppTheme theme = ThemeController::buildLightTheme();
    QApplication::setPalette(theme.palette());
    app.setStyleSheet(theme.styleSheet());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
