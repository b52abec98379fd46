#pragma once

#include "ui/list/grouped_cards.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class ColumnModelBase;
class ListCardView;
class ListTableView;
class PagedListBase;
class PagedListState;
class PlainLabel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class UnifiedTablePagination;
class WidthFollower;

// The frame of a paged list section: the title and header buttons, the
// loading, empty and error states, the rows as a table with the pager on wide
// windows and as cards with load-more on narrow ones. It draws from the
// list's PagedListState and its model and reports what the user asks for;
// the page wires those signals to its controller.
class ListPageScaffold : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title{};
        bool refresh = true;       // "Refresh" (also F5)
        bool clearFilters = false; // "Clear Filters", shown only while a filter is set
        // With clearFilters: shown with no filter set too, its icon orange while one is.
        bool clearFiltersAlways = false;
        bool filters = false;      // "Filters"
        bool download = false;     // "Download"
        QString primaryText{};     // the primary action's text; empty: none
        QString primaryIcon = QStringLiteral("plus");
        QString emptyIcon = QStringLiteral("receipt");
        QString emptyTitle = QStringLiteral("No data yet");
        QString emptyMessage{};
        QString emptyActionText{}; // a button under the empty state; empty: none
        bool pageSizeSelector = true;
        bool titleFromTablet = false;   // no title on mobile widths (the page's app bar has it)
        bool primaryOnWideOnly = false; // the primary button only on desktop widths (a floating "+" stands in)
        bool titleOnWideOnly = false;   // no title below desktop widths (the section's app bar has it)
        bool keepRowsOnError = false;   // a failed load over rows keeps them; the error panel only without rows
        bool pagerOnCards = false;      // the pager under the cards too, instead of load-more
        bool pagerOnlyWithRows = false; // the pager only while there are rows or a load runs
        bool pagerOnlyWhenPaged = false; // the pager only while the list has more than one page
        QString primaryNarrowText{};    // the primary action's text below desktop widths; empty: primaryText
        // Below desktop widths the filters live in a sheet the page opens on
        // filtersRequested: "Filters" shows only there (filled with the primary
        // colour and an orange dot while a filter is set); the toolbar and
        // "Clear Filters" show only on desktop widths.
        bool narrowFiltersSheet = false;
        // A load keeps the rows on show: the table ends with a loading row (and
        // shows its header alone when there are none, never the empty state);
        // the cards end with a ring, the empty state only once nothing loads.
        bool loadingRow = false;
        // Wide windows keep the table in view, its header row included: the
        // empty state sits under the header while there are no rows and
        // nothing loads, and a small ring under the table whenever a load
        // runs (the rows held stay above it).
        bool tableKeepsHeader = false;
        // A failed load is reported elsewhere too (in a dialog): the rows held
        // stay; without rows the error panel shows, never the empty state.
        bool errorsReportedElsewhere = false;
        // Wide windows show the cards too (a page's own delegate paints them as rows), with the pager.
        bool cardsOnWide = false;
        // Below desktop widths no empty state: no rows are an empty list.
        bool emptyOnWideOnly = false;
        // The table and pager from tablet widths (600 px) up; the cards only on mobile widths.
        // With narrowFiltersSheet the toolbar shows with the table and the
        // Filters button below desktop widths, so a tablet offers both.
        bool tableFromTablet = false;
        // Below desktop widths the primary action is a round "+" floating at
        // the page's bottom right (floatingButton()) instead of the header
        // button; both ask primaryRequested.
        bool floatingPrimary = false;
        // With floatingPrimary: the "+" floats on desktop widths too (beside the header button).
        bool floatingOnWide = false;
        // With loadingRow over a bound list: on desktop widths too an empty
        // list shows the empty state, unless its rows came from a search
        // (a search that found nothing keeps the table's header).
        bool wideEmptyUnlessSearched = false;
        // A heading above the cards below desktop widths ("listNarrowHeading"); empty: none.
        QString narrowHeading{};
        // The Download button below desktop widths only (a page's wide bar has its own).
        bool downloadOnNarrowOnly = false;

        // An empty page whose rows came from a search shows the table's header
        // (or no cards), never the empty state, at every width.
        bool emptyUnlessSearched = false;

        // The pager's "next" also waits for rows beyond this page (page x
        // size below the total), whatever the page count says.
        bool nextWithinTotal = false;

        // With a bound list: when the window becomes wide while the cards
        // hold more rows than one page (load-more appended some), the page
        // the pager names is loaded again in place, so the table shows one page.
        bool reloadPageOnWiden = false;

        // The frame of a register whose controller reports its failures in
        // dialogs: no Refresh, `primaryText` as the header button on desktop
        // widths and a floating "+" below them, the pager only with rows.
        static Options reportingRegister(QString primaryText)
        {
            Options o;
            o.refresh = false;
            o.primaryText = std::move(primaryText);
            o.floatingPrimary = true;
            o.errorsReportedElsewhere = true;
            o.pagerOnlyWithRows = true;
            return o;
        }

        // The frame of a portal's own list: `primaryText` as the header
        // button on desktop widths and a floating "+" ("New" below them), the
        // filters in a sheet below desktop widths, a loading row, failures
        // reported by the page itself.
        static Options portalList(QString primaryText)
        {
            Options o;
            o.primaryText = std::move(primaryText);
            o.primaryNarrowText = QStringLiteral("New");
            o.floatingPrimary = true;
            o.narrowFiltersSheet = true;
            o.loadingRow = true;
            o.errorsReportedElsewhere = true;
            return o;
        }
    };
    // The narrow cards grouped by letter (see groupCards).
    struct GroupedCards {
        // Letters that head a group scroll the list to it (else the index only marks the letters).
        bool indexJumps = true;
        PersonCardDelegate::Options card{};
        // Room under the list (the floating "+" stands there).
        int bottomSpace = 100;
    };
    enum class Body { Loading, Empty, Error, Rows };

    ListPageScaffold(Options options, ColumnModelBase* model, PagedListState* state, QWidget* parent = nullptr);
    // Over a controller's PagedList: drawn from its state and bound to it (see bind).
    ListPageScaffold(Options options, ColumnModelBase* model, PagedListBase* list, QWidget* parent = nullptr);

    // The header, pager, load-more and "Try Again" requests go straight to
    // `list` (Refresh spins its icon until the list has settled), and Clear
    // Filters follows its filters. The page wires only what is its own.
    void bind(PagedListBase* list);
    // Inside a page that scrolls as a whole (`area`): the cards are as high as
    // their rows, and the narrow list loads more once its load-more row comes
    // into the area's view (again after each load while it stays in view).
    void followOuterScroll(QScrollArea* area);

    // Clear Filters shows only while a filter is set (so does the Filters dot).
    void setFiltersActive(bool active);
    bool filtersActive() const { return _filtersActive; }
    // The empty state's heading and line (a search in force words it its own way).
    void setEmptyTexts(const QString& title, const QString& message);
    // The empty state's button shows only while this holds (Clear Filters while a filter is set).
    void setEmptyActionVisible(bool visible);
    // The empty state's icon (a search that found nothing words it its own way).
    void setEmptyIcon(const QString& icon);
    // The primary action's text on the header button and the floating "+" (after a language switch).
    void setPrimaryText(const QString& text);
    // A page's own empty state in place of the icon, title and message (owned by the scaffold).
    void setEmptyPanel(QWidget* panel);
    // A page's own loading state in place of the ring (owned by the scaffold).
    void setLoadingPanel(QWidget* panel);
    // Controls of the page's own (a search field, a status pick-list) under the header.
    void setToolbar(QWidget* toolbar);
    // A toolbar of its own below desktop widths (the one above then shows
    // only on desktop widths); it too scrolls sideways when wider than the page.
    void setNarrowToolbar(QWidget* toolbar);
    // Below desktop widths the cards are grouped under letter headers by each
    // row's name (GroupedRowsModel), with the A to Z and "#" index at the
    // right edge, and drawn as person cards. The row chosen stays chosen
    // across widths.
    void groupCards(std::function<QString(int row)> nameOf, GroupedCards options);
    // The A to Z and "#" marks alone at the cards' right edge, for cards the
    // page letters its own way (the vendor directory); nothing after groupCards.
    void markCardsIndex();
    // The list's search field (in the toolbar): focus goes there when the page
    // opens, and Ctrl+F puts it there.
    void setSearchField(QLineEdit* field);
    // A page's own title in the header row, in place of the plain title (owned by the scaffold).
    void setTitleWidget(QWidget* title);
    // That title as `title` (`pixels` px, bold, named `titleName`) over a grey
    // 13 px line named `countName` (`spacing` apart, -1: the layout's own), the
    // line answered for the page to fill with its count.
    PlainLabel* setCountedTitle(const QString& title, int pixels, const QString& titleName, const QString& countName,
                                int spacing = 2);
    // That title made of a heading over a count line (both owned by the
    // scaffold), `spacing` apart (-1: the layout's own).
    void setTitleOverCount(QLabel* heading, QLabel* count, int spacing = 2);
    // Redraws the body from the state and the rows (done on every change of either).
    void refreshView();

    Body body() const { return _body; }
    bool isWide() const { return _wide; }
    ListTableView* table() const { return _table; }
    ListCardView* cards() const { return _cards; }
    UnifiedTablePagination* pager() const { return _pager; }
    QWidget* loadMoreRow() const { return _loadMore; }
    // In the load-more row after a failed load-more of a bound list: asks retryRequested.
    QPushButton* loadMoreRetryButton() const { return _loadMoreRetry; }
    // The empty state in use (the page's own once set).
    QWidget* emptyPanel() const { return _emptyPanel; }
    // With tableKeepsHeader: the ring under the wide table (null otherwise).
    QWidget* tableLoadingRing() const { return _tableRing; }
    QToolButton* headerButton(const QString& objectName) const;
    QPushButton* primaryButton() const { return _primary; }
    // With floatingPrimary: the round "+" (null otherwise).
    QPushButton* floatingButton() const { return _floating; }
    // With groupCards: the grouped entries of the narrow list and its index (null otherwise).
    GroupedRowsModel* groupedRows() const { return _grouped; }
    QWidget* indexBar() const { return _indexBar; }

Q_SIGNALS:
    void refreshRequested();
    void clearFiltersRequested();
    void filtersRequested();
    void downloadRequested();
    void primaryRequested();
    void emptyActionRequested();
    // "Try Again" on the error state, or in the load-more row after a failed load-more.
    void retryRequested();
    void pageRequested(int page);
    void pageSizeRequested(int size);
    // The narrow list reached its end while a next page exists and nothing loads.
    void loadMoreRequested();

private:
    // The error state's "Try Again": retryRequested, or refreshRequested for a page that listens only to that.
    void askRetry();
    QWidget* buildStatePanel(const QString& objectName, const QString& icon, const QColor& tint, const QString& title,
                             PlainLabel** message, const QString& buttonText, QPushButton** button);
    void updateWidthClass();
    void updatePager();
    void updateFiltersLook();
    void seatEmptyPanel(bool underTable);
    QWidget* tableSide() const;
    // With loadingRow: an empty list shows the empty state at this width.
    bool emptyShows() const;
    QWidget* cardsSide() const;
    // The cards with `bar` at their right edge, in the cards' place.
    void placeIndexBar(GroupIndexBar* bar, int bottomSpace);
    void checkLoadMoreShown();
    // The bound list's last load-more failed: no more loads until "Try Again".
    bool loadMoreFailed() const;
    void placeInTabOrder(QWidget* toolbar);
    void placeFloating();

    Options _options;
    QPointer<ColumnModelBase> _model;
    QPointer<PagedListState> _state;
    Body _body = Body::Loading;
    bool _wide = true;
    WidthFollower* _width = nullptr;
    QVBoxLayout* _column;
    QToolButton* _clearFilters = nullptr;
    QToolButton* _filtersButton = nullptr;
    QWidget* _filtersDot = nullptr;
    bool _filtersActive = false;
    QPushButton* _primary = nullptr;
    QWidget* _title = nullptr;
    QWidget* _narrowHeading = nullptr;
    QToolButton* _download = nullptr;
    QHBoxLayout* _header = nullptr;
    QWidget* _toolbar = nullptr;
    QStackedWidget* _stack;
    QWidget* _loadingPanel;
    QWidget* _emptyPanel;
    QWidget* _errorPanel;
    // With tableKeepsHeader: the stack's table page (table, empty slot, ring)
    // and the holder the empty state sits in on narrow windows.
    QWidget* _tablePanel = nullptr;
    QVBoxLayout* _tablePanelColumn = nullptr;
    QVBoxLayout* _emptySlot = nullptr;
    QVBoxLayout* _emptyHolder = nullptr;
    QWidget* _tableRing = nullptr;
    QPushButton* _emptyAction = nullptr;
    PlainLabel* _errorMessage = nullptr;
    ListTableView* _table;
    ListCardView* _cards;
    UnifiedTablePagination* _pager;
    QWidget* _loadMore;
    PlainLabel* _loadMoreText;
    QWidget* _loadMoreSpinner;
    QPushButton* _loadMoreRetry;
    QPointer<QScrollArea> _outerScroll;
    QPointer<PagedListBase> _list;
    QWidget* _narrowToolbar = nullptr;
    QPushButton* _floating = nullptr;
    GroupedRowsModel* _grouped = nullptr;
    QWidget* _cardsPanel = nullptr;
    QWidget* _indexBar = nullptr;
};
