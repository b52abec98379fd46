#pragma once

#include "ui/list/filter_bar.h"

#include <QColor>
#include <QPointer>
#include <QString>

class PlainLabel;
class PropertyFilteredListBase;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The frame of a PropertyFilteredList's filter bar on the kit's FilterBar:
// its wide form and, below a width, the narrow row (the filters button, then
// Download) whose sheet holds a fresh set of the page's controls, which apply
// as they change: "Filters", "Clear All" (only with filters set; it closes)
// and "Close". The bar shows the controller's state again (`sync`) whenever it changes.
class PropertyFilterBar : public FilterBar {
    Q_OBJECT
public:
    PlainLabel* countText() const { return _count; }
    QPushButton* downloadButton() const { return _download[isWide() ? 0 : 1]; }
    QToolButton* refreshButton() const { return _refresh[isWide() || !_refresh[1] ? 0 : 1]; }

Q_SIGNALS:
    void downloadRequested();

protected:
    // Objects are named `prefix` + "FilterBar", "WideBar", "NarrowBar", "BarTitle",
    // "Count", "DownloadButton", "NarrowDownloadButton", "FiltersButton" (its dot
    // "FiltersButtonDot"), "FilterSheet", "ClearAllButton", "SheetCloseButton".
    struct Frame {
        QString prefix{};
        // The wide form from desktop widths (else from tablet widths).
        bool wideFromDesktop = true;
        QColor clearAllColor{};
        // The narrow row ends with a refresh command too.
        bool narrowRefresh = false;
    };
    PropertyFilterBar(PropertyFilteredListBase* controller, Frame frame, QWidget* parent);

    // Fills both forms, follows the width and the controller; called last by the page's constructor.
    void assemble();
    // Fills the wide form; the title over the count and the download command are the frame's.
    virtual void fillWideForm(QVBoxLayout* form) = 0;
    // The narrow row's commands after the filters button and Download.
    virtual void narrowCommands(QHBoxLayout* row) { Q_UNUSED(row); }
    // The page's controls, made afresh and owned by `owner`, in the order of
    // their form: the sheet's, else the wide form's (placed by `addControls`).
    virtual QList<QWidget*> filterControls(QWidget* owner, bool inSheet) = 0;
    virtual void sync() = 0;
    // The wide form's title over the count.
    void addTitleBlock(QBoxLayout* row, const QString& title, int stretch = 0);
    // The wide form's download command.
    QPushButton* wideDownload();
    // The wide form's refresh command ("RefreshButton") and the spinner that stands in for it while the list loads.
    void addWideRefresh(QBoxLayout* row);
    // The filters button and the download commands as the controller stands.
    void syncFrame();

private:
    static FilterSet controlSet(PropertyFilterBar* bar);
    void addRefresh(QBoxLayout* row, int form, const QString& name);

    QPointer<PropertyFilteredListBase> _list;
    Frame _frame;
    PlainLabel* _count = nullptr;
    QPushButton* _download[2] = {nullptr, nullptr};
    QToolButton* _refresh[2] = {nullptr, nullptr};
    QWidget* _refreshSpin[2] = {nullptr, nullptr};
};
