/*
 * Asks the user for an export format in a modal dialog and hands the choice on to a coroutine. The
 * constructor lays out the card or full-window form, and its buttons only finish the hosting layer
 * with Accepted or Rejected. `choose` shows the dialog, reads the format while the widget still
 * exists and returns it, or nothing if refused. `chooseThen` and `chooseAndRun` build on it and
 * start the export; both hold page and flow objects in QPointers, because these may go away while
 * the dialog is open.
 */
#include "ui/list/export_format_chooser.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/http/http_response.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ExportFormatChooser::ExportFormatChooser(Options options, QWidget* parent) : QWidget(parent), _options(std::move(options))
{
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, QStringLiteral("exportFormatChooser"), _options.title, _options.fullWindow ? 0 : 16);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (_options.fullWindow) {
        auto* bar = new QWidget();
        bar->setObjectName(QStringLiteral("exportChooserTopBar"));
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(8, 8, 16, 8);
        auto* closeButton = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("close"), QStringLiteral("Close"), theme.textPrimary, 22);
        closeButton->setObjectName(QStringLiteral("exportChooserClose"));
        closeButton->setAccessibleName(QStringLiteral("Close"));
        connect(closeButton, &QToolButton::clicked, this, [this] { close(ModalHost::Rejected); });
        barRow->addWidget(closeButton);
        auto* barTitle = new PlainLabel(_options.title);
        barTitle->styled(18, 700, theme.textPrimary);
        barRow->addWidget(barTitle, 1);
        outer->addWidget(bar);
    } else {
        setFixedWidth(400);
    }
    auto* body = new QWidget();
    outer->addWidget(body);
    // Takes up the spare height of the full window, so the body stays under the top bar instead of
    // being spread out.
    if (_options.fullWindow)
        outer->addStretch(1);
    auto* col = new QVBoxLayout(body);
    // The full-window form needs less room at the top, as its bar already brings a margin.
    col->setContentsMargins(24, _options.fullWindow ? 8 : 24, 24, 24);
    col->setSpacing(12);
    if (!_options.fullWindow) {
        auto* head = new QHBoxLayout();
        head->addWidget(UiKit::iconLabel(QStringLiteral("file-text"), QStringLiteral("file-text"), Material::blue, 24));
        auto* title = new PlainLabel(_options.title);
        title->styled(18, 700, theme.textPrimary);
        head->addWidget(title, 1);
        col->addLayout(head);
    }

    auto heading = [&](const QString& text) {
        auto* l = new PlainLabel(text);
        l->styled(14, 600, theme.textPrimary);
        // A heading that names the list runs long: it wraps inside the dialog.
        l->setWordWrap(true);
        col->addWidget(l);
    };
    if (_options.showFilters)
        heading(_options.filtersHeading);
    auto* box = new QFrame();
    box->setVisible(_options.showFilters);
    box->setObjectName(QStringLiteral("appliedFilters"));
    box->setStyleSheet(QStringLiteral("#appliedFilters { border: 1px solid %1; border-radius: 8px; }")
                           .arg(UiKit::css(theme.dark ? Material::grey700 : Material::grey300)));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setColumnMinimumWidth(0, 110);
    if (_options.appliedFilters.isEmpty()) {
        auto* none = new PlainLabel(_options.noFiltersText);
        none->setObjectName(QStringLiteral("noFiltersText"));
        none->styled(13, 400, Material::grey600);
        none->setWordWrap(true);
        // Spans label and value columns. It can share row 0 with the loop below because that loop
        // runs only if the list isn't empty.
        grid->addWidget(none, 0, 0, 1, 2);
    }
    int row = 0;
    for (const auto& [label, value] : _options.appliedFilters) {
        auto* l = new PlainLabel(label);
        l->styled(13, 600, Material::grey600);
        auto* v = new PlainLabel(value);
        v->setObjectName(QStringLiteral("appliedFilterValue"));
        v->styled(13, 400, theme.textPrimary);
        v->setWordWrap(true);
        grid->addWidget(l, row, 0, Qt::AlignTop);
        grid->addWidget(v, row, 1);
        ++row;
    }
    col->addWidget(box);
    heading(_options.formatHeading);
    _formats = new QComboBox();
    _formats->setObjectName(QStringLiteral("exportFormatField"));
    _formats->setAccessibleName(_options.formatHeading);
    _formats->setStyleSheet(UiKit::fieldStyle());
    // Entries go in with the order of `_options.formats`, and `chosen` relies on it: the box's
    // index is used directly as the index in that list.
    for (const ExportFormat& f : _options.formats)
        _formats->addItem(f.label, f.value);
    // A hint keeps the box from choosing its first entry by itself: it starts there all the same.
    _formats->setPlaceholderText(_options.formatHint);
    // -1 means no selection, so with no formats the hint shows and `chosen` falls back to an empty
    // format.
    _formats->setCurrentIndex(_options.formats.isEmpty() ? -1 : 0);
    col->addWidget(_formats);
    col->addSpacing(8);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(_options.cancelText);
    cancel->setObjectName(QStringLiteral("cancelExportButton"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { close(ModalHost::Rejected); });
    buttons->addWidget(cancel);
    auto* go = new QPushButton(_options.confirmText);
    go->setObjectName(QStringLiteral("downloadNowButton"));
    UiKit::styleFilledButton(go, Material::blue, 10, 14);
    connect(go, &QPushButton::clicked, this, [this] { close(ModalHost::Accepted); });
    buttons->addWidget(go);
    col->addLayout(buttons);
}

ExportFormat ExportFormatChooser::chosen() const
{
    const int i = _formats->currentIndex();
    // The range test covers -1 (nothing selected), which would be out of bounds for at().
    return i >= 0 && i < _options.formats.size() ? _options.formats.at(i) : ExportFormat{};
}

void ExportFormatChooser::close(int result)
{
    // Outside a modal layer there is nothing to finish, and the buttons do nothing.
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(result);
}

QCoro::Task<std::optional<ExportFormat>> ExportFormatChooser::choose(QWidget* context, Options options)
{
    // Overwrites whatever the caller put in fullWindow: it becomes true only if the caller allows
    // it and the context isn't wide. It must be set before the options are moved into the chooser,
    // and the layer's fillWindow has to match it.
    options.fullWindow = options.fullWindowBelowDesktop && !Responsive::isWide(context);
    ModalHost::Options layer;
    layer.fillWindow = options.fullWindow;
    auto* chooser = new ExportFormatChooser(std::move(options));
    QPointer<ExportFormatChooser> alive(chooser);
    // The answer is read before the layer deletes its content.
    std::optional<ExportFormat> answer;
    // A QCoro task starts when it is called, not when it is awaited. That leaves room to connect
    // to the host below before waiting for the result.
    QCoro::Task<int> shown = DialogUtils::showDialog(chooser, layer, context);
    // `alive` is tested first because the chooser could already have been deleted during the call
    // above.
    if (ModalHost* host = alive ? ModalHost::hostOf(chooser) : nullptr)
        QObject::connect(host, &ModalHost::finished, chooser, [chooser, &answer](int result) {
            if (result == ModalHost::Accepted)
                answer = chooser->chosen();
        });
    // After this the chooser may be gone, so only `result` and `answer` are used from here on.
    const int result = co_await std::move(shown);
    if (result != ModalHost::Accepted)
        co_return std::nullopt;
    co_return answer;
}

void ExportFormatChooser::chooseThen(QWidget* context, Options options, std::function<QCoro::Task<bool>(ExportFormat)> run)
{
    // The values go in as parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures live in the lambda object, which is destroyed at the end of this
    // statement.
    fireAndForget([](QPointer<QWidget> context, Options options, std::function<QCoro::Task<bool>(ExportFormat)> run)
                      -> QCoro::Task<void> {
        const std::optional<ExportFormat> format = co_await choose(context, std::move(options));
        // Nothing runs if the user cancelled or the page was closed meanwhile.
        if (format && context)
            co_await run(*format);
    }(context, std::move(options), std::move(run)), QStringLiteral("ExportFormatChooser"));
}

QCoro::Task<bool> ExportFormatChooser::chooseAndRun(QWidget* context, Options options, ExportFlow* flow, ExportSpec spec,
                                                    Download download)
{
    QPointer<QWidget> page(context);
    QPointer<ExportFlow> alive(flow);
    // A busy flow is turned away before the dialog opens, so the user isn't asked for a format in
    // vain.
    if (!alive || alive->isBusy())
        co_return false;
    const std::optional<ExportFormat> format = co_await choose(context, std::move(options));
    // False stands for a cancelled dialog as well as for a page or flow that went away during it.
    if (!format || !page || !alive)
        co_return false;
    // Copied out so that the fetch function owns its value and doesn't depend on `format`.
    const QString value = format->value;
    // Named: GCC 12 destroys temporaries of a co_await's call twice.
    ExportFlow::Fetch fetch = [download, value]() { return download(value); };
    co_return co_await alive->runFetched(spec, *format, fetch);
}
