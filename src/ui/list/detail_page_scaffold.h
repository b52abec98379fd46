#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class WidthFollower;
class DetailState;
class PlainLabel;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

// The frame of a detail page: back arrow, title, an "Actions" menu (wide) or
// drawer (narrow), the loading, not-found and error ("Try Again") states and
// the record's tabs. It draws from the page's DetailState: the tabs show only
// while the record shown is the route's, and actions are reported only then.
class DetailPageScaffold : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title{};
        QString notFoundText = QStringLiteral("Not found.");
        // Not empty: shown under the loading spinner.
        QString loadingText{};
        bool backButton = true;
        // Not empty: the not-found state offers this button, which asks for a load.
        QString notFoundRetry{};
        // A page of one tab shows no tab bar.
        bool hideSingleTab = false;
        // Tabs with an icon draw it above their title (else left of it).
        bool tabIconsAbove = false;
        // Not empty: a large grey icon over the not-found text.
        QString notFoundIcon{};
        // A failed load is reported elsewhere too (in a dialog); the page
        // still shows the error state with "Try Again", never not-found.
        bool errorsReportedElsewhere = false;
    };
    enum class Body { Loading, NotFound, Error, Record };

    DetailPageScaffold(Options options, DetailState* state, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // A smaller second line under the title; hidden while empty.
    void setSubtitle(const QString& subtitle);
    // A control at the bar's end, shown only while the route's record is.
    void addBarWidget(QWidget* widget);
    // The page opens its own actions panel: the actions button shows while
    // the record is, with this tooltip, and runs `open` when pressed.
    void setActionsHandler(std::function<void()> open, const QString& tooltip);
    // A tab of the record; the first added is shown first.
    int addTab(const QString& title, QWidget* page, const QIcon& icon = {});
    // An entry of the actions menu / drawer.
    void addAction(const QString& key, const QString& text, const QColor& color = {});
    // Offers the entry or leaves it out (what the record allows); the button
    // goes while no entry is left.
    void setActionShown(const QString& key, bool shown);
    // Asks for the first load (the page calls it once it is set up).
    void start();

    Body body() const { return _body; }
    bool isWide() const { return _wide; }
    QTabWidget* tabs() const { return _tabs; }
    QToolButton* actionsButton() const { return _actionsButton; }
    // The back arrow (null without backButton).
    QToolButton* backButton() const { return _back; }
    // The narrow drawer (null while closed).
    QWidget* actionsDrawer() const { return _drawer; }
    // Opens the menu (wide) or the drawer (narrow).
    void openActions();

Q_SIGNALS:
    void loadRequested();
    void backRequested();
    // Only while the route's record is shown.
    void actionRequested(const QString& key);

private:
    struct Entry {
        QString key{}, text{};
        QColor color{};
        bool shown = true;
    };
    bool hasShownAction() const;
    void refreshView();
    void trigger(const QString& key);
    void closeDrawer();
    void followWidth();
    void placeDrawer();

    Options _options;
    QPointer<DetailState> _state;
    Body _body = Body::Loading;
    bool _wide = true;
    WidthFollower* _width = nullptr;
    QList<Entry> _actions;
    PlainLabel* _title;
    PlainLabel* _subtitle = nullptr;
    class QHBoxLayout* _bar = nullptr;
    QList<QPointer<QWidget>> _barWidgets;
    std::function<void()> _actionsHandler;
    QToolButton* _actionsButton;
    QToolButton* _back = nullptr;
    QStackedWidget* _stack;
    QWidget* _loadingPanel;
    QWidget* _notFoundPanel;
    QWidget* _errorPanel;
    PlainLabel* _errorMessage;
    QTabWidget* _tabs;
    QPointer<QWidget> _drawer;
};
