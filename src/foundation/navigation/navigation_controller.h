#pragma once

#include <QObject>
#include <QString>

// The shell's navigation state: active route, unfolded side-bar branch, rail.
class NavigationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString activeRoute READ activeRoute NOTIFY activeRouteChanged)
    Q_PROPERTY(QString expandedSidebarBranch READ expandedSidebarBranch NOTIFY expandedSidebarBranchChanged)
    Q_PROPERTY(bool isSidebarCollapsed READ isSidebarCollapsed NOTIFY isSidebarCollapsedChanged)
public:
    explicit NavigationController(QObject* parent = nullptr);

    QString activeRoute() const { return _activeRoute; }
    QString expandedSidebarBranch() const { return _expandedSidebarBranch; }
    bool isSidebarCollapsed() const { return _isSidebarCollapsed; }

    void setActiveRoute(const QString& route);
    void toggleSidebar();
    // The window's width folds the side bar to its rail (`fold`) or lets it
    // open again: only a fold made this way is undone; a fold or an opening
    // the user chose stays.
    void foldSidebarForWidth(bool fold);

    static QString _normalizeRoute(const QString& route);
    static QString _branchRouteFor(const QString& route);

Q_SIGNALS:
    void activeRouteChanged(const QString& route);
    void expandedSidebarBranchChanged(const QString& branch);
    void isSidebarCollapsedChanged(bool collapsed);

private:
    QString _activeRoute = QStringLiteral("/");
    QString _expandedSidebarBranch;
    bool _isSidebarCollapsed = false;
    bool _foldedForWidth = false;
};
