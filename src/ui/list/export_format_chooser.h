#pragma once

#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;

// The export dialog: the filters that apply, the format pick-list (the first
// format at every opening), "Cancel" and "Download Now". Shown as a layer of
// the window; only "Download Now" answers a format.
class ExportFormatChooser : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title = QStringLiteral("Export");
        QList<QPair<QString, QString>> appliedFilters; // label, value, in order
        QString noFiltersText = QStringLiteral("No filters applied");
        QList<ExportFormat> formats = ExportFormats::standard();
        QString filtersHeading = QStringLiteral("Applied Filters:");
        QString formatHeading = QStringLiteral("Download Format:");
        QString confirmText = QStringLiteral("Download Now");
        QString formatHint{}; // the drop-down's hint (shown while no format is current)
        bool showFilters = true; // false: no filters section (a list without filters)
        QString cancelText = QStringLiteral("Cancel");
        // Below desktop widths the chooser takes the whole window, under a top
        // bar with the title and a close button ("exportChooserClose").
        bool fullWindowBelowDesktop = false;
        // Drawn as the whole-window form (choose() sets it from the option above).
        bool fullWindow = false;
    };

    explicit ExportFormatChooser(Options options, QWidget* parent = nullptr);

    // The chosen format after "Download Now"; none after "Cancel" or an outside click.
    static QCoro::Task<std::optional<ExportFormat>> choose(QWidget* context, Options options);
    // The chooser, then `run` with the format chosen while `context` lives (not awaited).
    static void chooseThen(QWidget* context, Options options, std::function<QCoro::Task<bool>(ExportFormat)> run);
    // The chooser over one run of `flow` (nothing while it runs): the chosen format's value goes to
    // `download`, the list's own request, and the flow names and saves the answer, while `context` and
    // the flow live. True when the file was saved.
    using Download = std::function<QCoro::Task<HttpResponse>(QString format)>;
    static QCoro::Task<bool> chooseAndRun(QWidget* context, Options options, ExportFlow* flow, ExportSpec spec,
                                          Download download);

    ExportFormat chosen() const;
    QComboBox* formatBox() const { return _formats; }
    bool isFullWindow() const { return _options.fullWindow; }

private:
    void close(int result);

    Options _options;
    QComboBox* _formats;
};
