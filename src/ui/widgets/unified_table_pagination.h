#pragma once

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class PlainLabel;
class Card;

// The paging state a caller hands the pager on every redraw.
struct PagerState {
    int currentPage = 1;
    int totalPages = 0;
    int totalItems = 0;
    // The count is the rows seen so far and more may follow (a list whose server sends no count):
    // the summary says "5+", so it never reads as the whole beside a next page.
    bool totalIsOpen = false;
    int pageSize = 10;
    bool isLoading = false;
    std::function<void()> onPrevious;
    std::function<void()> onNext; // none: "next" is off
    std::function<void(int)> onPageChanged;
    std::function<void(int)> onPageSizeChanged;
    bool showPageSizeSelector = true;
    QMargins margin;
    QMargins padding{20, 20, 20, 20};
};

// The pager under every server-paged table: which rows are shown, the
// rows-per-page choice, previous/next and up to five page numbers. It holds
// no paging state: the caller hands it in (setState) and gets taps back.
class UnifiedTablePagination : public QWidget {
    Q_OBJECT
public:
    using State = PagerState;

    static const QList<int>& pageSizes();
    // The page numbers of the buttons for a page count and current page.
    static QList<int> pageWindow(int totalPages, int currentPage);
    // First and last row numbers shown.
    static QPair<int, int> rowRange(int currentPage, int pageSize, int totalItems);

    explicit UnifiedTablePagination(State state = {}, QWidget* parent = nullptr);
    // Redraws from the caller's current paging state.
    void setState(State state);
    const State& state() const { return _state; }

    QString summaryText() const;
    QPushButton* previousButton() const { return _previous; }
    QPushButton* nextButton() const { return _next; }
    QList<QPushButton*> pageButtons() const { return _pageButtons; }
    QComboBox* pageSizeBox() const { return _sizeBox; }
    bool previousEnabled() const;
    bool nextEnabled() const;
    // The summary above the controls: the page is narrower than both side by side.
    bool isStacked() const { return _stacked; }
    // The rows-per-page choice above the page buttons: stacked, and narrower than the controls in one row.
    bool isSplit() const { return _split; }

    // Never narrower than the widest of its parts (the summary, the
    // rows-per-page choice, the page buttons), which go one above the other
    // as the width runs out: a five-page pager fits a 600 px window.
    QSize minimumSizeHint() const override;
    // As wide as both parts side by side.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a drawing shows: the numbers and flags, the theme and the language.
    struct Drawn {
        int currentPage = 0, totalPages = 0, totalItems = 0, pageSize = 0;
        bool totalIsOpen = false;
        bool isLoading = false, showPageSizeSelector = false, dark = false, canNext = false;
        QMargins margin{}, padding{};
        QString locale{};
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawnFor(const State& state) const;
    // Draws the bar for the state it was handed.
    void build();
    void placeParts(bool force);
    int sideBySideWidth() const;
    // The rows-per-page choice and the page buttons in one row.
    int controlsWidth() const;
    void styleArrow(QPushButton* b, bool enabled);

    State _state;
    std::optional<Drawn> _drawn;
    Card* _card;
    QBoxLayout* _row;
    QWidget* _controls = nullptr;
    QBoxLayout* _controlRow = nullptr;
    QWidget* _sizePart = nullptr;
    QWidget* _pagesPart = nullptr;
    bool _stacked = false;
    bool _split = false;
    PlainLabel* _summary = nullptr;
    PlainLabel* _rowsLabel = nullptr;
    QComboBox* _sizeBox = nullptr;
    QPushButton* _previous = nullptr;
    QPushButton* _next = nullptr;
    QList<QPushButton*> _pageButtons;
};
