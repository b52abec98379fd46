/*
 * Shows the landlord list as a table or as cards and turns the user's input into calls on the
 * controller's list. Searches, resets and refreshes go to that list, which reports back by
 * signals: changed rows are copied into the table model, and a changed query updates the bars and
 * the empty-state texts. Because the list belongs to the controller and not to the screen, the
 * constructor also copies its present state once instead of waiting for a signal. The column
 * definitions decide what the table and the cards each display.
 */
#include "landlords/screens/landlords_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/add_landlord_dialog.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/ui_kit.h"

#include <QTimer>

using LandlordTableModel = ColumnTableModel<LandlordListItem>;

namespace {

const QString kLandlordsTag = QStringLiteral("LandlordsScreen");

// Only an absent value becomes "N/A"; a present but empty string is shown empty.
QString llOr(const std::optional<QString>& v) { return v ? *v : QStringLiteral("N/A"); }

// The table's columns; a card shows the name, the contact when it is not
// blank and the phone ("No phone").
QList<LandlordTableModel::Column> llColumns()
{
    LandlordTableModel::Column landlord{.headerText = QStringLiteral("LANDLORD")};
    landlord.text = [](const LandlordListItem& i) {
        // A present company name takes precedence over the email, even when it is empty. With
        // neither text to show, the cell is just the name, without a trailing line break.
        const QString second = i.companyName ? *i.companyName : i.email.value_or(QString());
        return second.isEmpty() ? i.displayName() : i.displayName() + QLatin1Char('\n') + second;
    };
    landlord.cardText = [](const LandlordListItem& i) { return i.displayName().trimmed(); };
    landlord.decoration = [](const LandlordListItem& i) -> QVariant {
        return AvatarUtils::badgeIcon(i.displayName(), 36, 0, UiKit::icon(QStringLiteral("user"), QStringLiteral("user"), Qt::white, 20));
    };
    landlord.weight = QFont::DemiBold;
    // The pointer to member lets one helper serve each optional text column. Columns start off the
    // card; contact and phone switch themselves back on and supply their own card text.
    auto plain = [](const char* header, std::optional<QString> LandlordListItem::*member) {
        LandlordTableModel::Column c{.headerText = QLatin1String(header), .onCard = false};
        c.text = [member](const LandlordListItem& i) { return llOr(i.*member); };
        return c;
    };
    LandlordTableModel::Column contact = plain("", &LandlordListItem::contactName);
    contact.headerKey = QStringLiteral("contact");
    contact.onCard = true;
    contact.cardText = [](const LandlordListItem& i) {
        return i.contactName && !i.contactName->trimmed().isEmpty() ? *i.contactName : QString();
    };
    LandlordTableModel::Column phone = plain("PHONE", &LandlordListItem::phone);
    phone.onCard = true;
    phone.cardText = [](const LandlordListItem& i) { return i.phone.value_or(QStringLiteral("No phone")); };
    LandlordTableModel::Column properties{.headerText = QStringLiteral("PROPERTIES"), .alignment = Qt::AlignCenter,
                                          .onCard = false};
    // An unknown count is shown as 0, so it looks the same as a landlord without properties.
    properties.text = [](const LandlordListItem& i) { return QString::number(i.propertiesCount.value_or(0)); };
    LandlordTableModel::Column status{.headerText = QStringLiteral("STATUS"), .badge = true, .onCard = false};
    status.text = [](const LandlordListItem& i) { return FilterWidgets::statusChipText(i.status); };
    status.color = [](const LandlordListItem& i) { return FilterWidgets::statusChipColor(i.status); };
    return {landlord, plain("CODE", &LandlordListItem::landlordCode), contact, phone,
            plain("EMAIL", &LandlordListItem::email), properties, status,
            LandlordTableModel::actionsCell(QStringLiteral("ACTIONS"))};
}

// Does nothing when there is no root router, so callers need not check for one.
void llNavigate(const QString& path)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path);
}

ListPageScaffold::Options llPageOptions()
{
    ListPageScaffold::Options o;
    o.refresh = false;
    o.primaryText = QStringLiteral("Add Landlord");
    o.floatingPrimary = true;
    o.loadingRow = true;
    o.errorsReportedElsewhere = true; // the controller's dialogs report them
    o.pagerOnlyWithRows = true;
    o.emptyIcon = QStringLiteral("users");
    o.emptyTitle = QStringLiteral("No landlords found");
    o.emptyActionText = QStringLiteral("Add Landlord");
    return o;
}

RegisterBars::Options llBarOptions()
{
    RegisterBars::Options o;
    o.wideSearch = {.placeholder = QStringLiteral("Search..."), .objectName = QStringLiteral("landlordSearchField"),
                    .cursorRestarts = true, .atOnce = true};
    o.narrowSearch = {.placeholder = QStringLiteral("Search landlords..."),
                      .objectName = QStringLiteral("landlordMobileSearchField"), .cursorRestarts = true, .atOnce = true};
    // This key must equal the key of the status filter added in the constructor, or the width has
    // no box to apply to.
    o.boxWidths = {{QStringLiteral("landlordStatus"), 140}};
    o.resetName = QStringLiteral("landlordResetButton");
    o.resetText = trKey(QStringLiteral("reset"));
    o.resetChipText = o.resetText;
    o.resetChipName = QStringLiteral("landlordResetChip");
    return o;
}

} // namespace

// The order of construction matters: the page is given the model and the list, and the bars are
// given the page and the filters. The signal handlers further down use all of them.
LandlordsScreen::LandlordsScreen(QWidget* parent) : QWidget(parent), _c(&LandlordController::registered())
{
    setObjectName(QStringLiteral("LandlordsScreen"));
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    LandlordList* list = _c->list();
    // Each row offers the same single action, which is why the rowActionRequested handler below
    // can ignore the action's key.
    _model = new LandlordTableModel(llColumns(), [](const LandlordListItem&) {
        return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View More")}};
    }, this);
    _page = new ListPageScaffold(llPageOptions(), _model, list, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _page->table()->setIconSize(QSize(36, 36));
    _page->groupCards([this](int row) { return _model->row(row).displayName(); }, {});

    FilterSet filters;
    filters.add(FilterSet::ofQuery(list, &LandlordQuery::status,
                                   {.key = QStringLiteral("landlordStatus"), .label = QStringLiteral("Status"),
                                    .barName = QStringLiteral("Status"), .allText = QStringLiteral("All Statuses"),
                                    .options = [] {
                                        // The pairs are value first, label second, the reverse of
                                        // the order the landlord form's choices use. Swapping them
                                        // would put labels into the status query.
                                        QList<QPair<QString, QString>> out;
                                        for (const LandlordOption& o : LandlordController::statusOptions())
                                            out.append({o.value, o.label});
                                        return out;
                                    }}));
    _bars = new RegisterBars(_page, filters, llBarOptions());
    // Declared on the page itself, so focus waits for the field until the page is on show.
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    // The list may already hold a search from an earlier visit, so the field starts with that text
    // and agrees with the rows on show.
    _bars->setSearchText(list->searchText());
    // Every edit searches at once and again after the pause; an empty text reloads the page without search.
    connect(_bars, &RegisterBars::searchRequested, list, [list](const QString& text) {
        fireAndForget(list->search(text), kLandlordsTag);
    });
    // The bar's Reset empties the field (whose pause then clears the search) and the status at once.
    connect(_bars, &RegisterBars::resetRequested, this, [this, list] {
        _bars->narrowSearch()->setTextQuietly(QString());
        _bars->wideSearch()->setText(QString());
        fireAndForget(list->clearFilters(), kLandlordsTag);
    });
    connect(_bars, &RegisterBars::resetChipRequested, list, [list] { fireAndForget(list->clearFilters(), kLandlordsTag); });

    // Brings the bars and the empty state in line with the query. While a search is active, an
    // empty result means no match, so the hint and the "Add Landlord" action are withdrawn;
    // otherwise both are offered.
    auto syncQuery = [this, list] {
        _bars->refresh();
        const bool searching = !list->searchText().isEmpty();
        _page->setEmptyTexts(searching ? QStringLiteral("No landlords match search") : QStringLiteral("No landlords found"),
                             searching ? QString() : QStringLiteral("Try adding a new landlord"));
        _page->setEmptyActionVisible(!searching);
    };
    connect(list, &PagedListBase::queryChanged, this, syncQuery);
    // Run once by hand, because queryChanged reports only later changes.
    syncQuery();
    connect(list, &PagedListBase::rowsChanged, _model, [this, list] { _model->setRows(list->rows()); });
    // Rows loaded before this screen was created sent their signal too early for the connection
    // above, so they are taken over here.
    _model->setRows(list->rows());
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        // The index is checked against the model's current rows, since those are replaced whenever
        // the list changes.
        if (row >= 0 && row < _model->rows().size())
            openLandlord(_model->row(row));
    });
    // Wide layouts open the add dialog over the register; narrow ones go to the full create page.
    // The width is read at the click, so resizing the window changes which one is used.
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] {
        if (_page->isWide())
            fireAndForget(AddLandlordDialog::open(this), kLandlordsTag);
        else
            llNavigate(QStringLiteral("/agent/landlords/create"));
    });
    // Unlike the primary button, the empty state's action goes to the create page at any width.
    connect(_page, &ListPageScaffold::emptyActionRequested, this,
            [] { llNavigate(QStringLiteral("/agent/landlords/create")); });
    _page->floatingButton()->setObjectName(QStringLiteral("addLandlordFab"));
    _page->primaryButton()->setObjectName(QStringLiteral("addLandlordButton"));
    // After the first frame; skipped while a load (the controller's first) runs.
    QTimer::singleShot(0, this, [list] {
        if (!list->state()->isLoading())
            fireAndForget(list->refresh(), kLandlordsTag);
    });
}

bool LandlordsScreen::isWide() const { return _page->isWide(); }
QLineEdit* LandlordsScreen::searchField() const { return _bars->searchField(); }

void LandlordsScreen::openLandlord(const LandlordListItem& item)
{
    if (item.id)
        llNavigate(Routes::agentLandlordDetailPath(QString::number(*item.id)));
}
