/*
 * Shows the support page with its contacts and the user's tickets, and holds the form that reports
 * an issue. The controller owns the data: its signals lead to rebuild, which throws the page body
 * away and draws it again from the current state. Tickets pass through one lasting table model
 * whose columns supply text and hue names, and a delegate paints each row as a card. The form is
 * built once and moves between this page and the modal layer, so its fields keep their contents.
 * Submitting validates, waits for the controller, then clears and closes the form on success.
 */
#include "support/screens/support_screen.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "support/controllers/support_controller.h"
#include "support/screens/support_ticket_cells.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/list_views.h"
#include "ui/list/stacked_card_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/load_states.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString str(const QJsonObject& o, const char* key) { return json::str(o.value(QLatin1String(key))); }

// A missing key reads as undefined and an explicit null as null; both count as absent. An empty
// string counts as present, so it does not trigger the defaults below.
bool present(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// The text, hue and colour of the status column all go through this default, so a ticket without a
// status reads "open" and is coloured as open too.
QString deskStatus(const QJsonObject& t) { return present(t, "status") ? str(t, "status") : QStringLiteral("open"); }
QString deskPriority(const QJsonObject& t) { return present(t, "priority") ? str(t, "priority") : QStringLiteral("medium"); }

const QColor blue600(0x1E88E5);

// A panel's empty or failed state: its icon over a wrapped grey line.
QWidget* emptyState(const QString& icon, int iconSize, const QString& text, qreal textSize, const QColor& iconColor,
                    const QString& name)
{
    return LoadStates::emptyPanel({.icon = icon, .iconSize = iconSize, .iconColour = iconColor, .title = text, .titleSize = textSize,
                                   .titleWeight = 400, .titleColour = Material::grey600, .wrapTitle = true, .titleName = name,
                                   .centred = false, .margins = QMargins(), .spacing = 16});
}

// A ticket's card: the number and the status pill, the subject, two lines of
// the description, then the department, the priority and the date.
StackedCard deskTicketCard(const QModelIndex& index)
{
    // The index may point at any column, so each value is fetched from its sibling in the same
    // row.
    auto cell = [&index](int column, int role = Qt::DisplayRole) { return index.siblingAtColumn(column).data(role).toString(); };
    // The value role carries a hue name, not the status itself. For "resolved" the model gives
    // "green", and the pill takes that hue's lightest fill with darker ink.
    const Material::Hue status = Material::hue(cell(SupportTickets::Status, ColumnModelBase::ValueRole));
    const QColor priority = Material::hue(cell(SupportTickets::Priority, ColumnModelBase::ValueRole)).s600;
    StackedCard card{.head = cell(SupportTickets::Number), .pill = cell(SupportTickets::Status), .pillFill = status.s50,
                     .pillInk = status.s700, .title = cell(SupportTickets::Subject), .body = cell(SupportTickets::Description)};
    // A ticket without a department gets no building mark, since the model returns an empty string
    // for it.
    if (const QString department = cell(SupportTickets::Department); !department.isEmpty())
        card.marks << StackedCard::Mark{QStringLiteral("building"), QStringLiteral("building"), department, Material::grey600};
    card.marks << StackedCard::Mark{QStringLiteral("flag"), QStringLiteral("alert-circle"), cell(SupportTickets::Priority), priority, true};
    card.end = cell(SupportTickets::Date);
    return card;
}
} // namespace

// Builds the table the ticket cards are painted from. Each column turns the ticket's JSON into
// text, and the status and priority columns add a hue name and a colour. The parent owns the
// returned model.
SupportTickets::Model* SupportTickets::makeModel(QObject* parent)
{
    // The list is indexed by the Column enumerators, so its size must cover the highest of them; a
    // new column needs a larger number here.
    QList<Model::Column> columns(7);
    const auto column = [&columns](Column at, const char* header, std::function<QString(const QJsonObject&)> text) {
        columns[at].headerText = QString::fromLatin1(header);
        columns[at].text = std::move(text);
    };
    column(Number, "TICKET", [](const QJsonObject& t) { return str(t, "ticket_number"); });
    column(Status, "STATUS", [](const QJsonObject& t) { return deskStatus(t); });
    columns[Status].badge = true;
    // The card delegate reads this name back through the value role and picks its own shades from
    // it, so it must stay a name that Material::hue is given elsewhere, not a finished colour.
    columns[Status].value = [](const QJsonObject& t) { return QVariant(SupportScreen::statusColor(deskStatus(t))); };
    columns[Status].color = [](const QJsonObject& t) { return Material::hue(SupportScreen::statusColor(deskStatus(t))).s700; };
    column(Subject, "SUBJECT", [](const QJsonObject& t) { return str(t, "subject"); });
    column(Description, "DESCRIPTION", [](const QJsonObject& t) { return str(t, "description"); });
    column(Department, "DEPARTMENT", [](const QJsonObject& t) { return present(t, "department") ? str(t, "department") : QString(); });
    column(Priority, "PRIORITY", [](const QJsonObject& t) { return deskPriority(t); });
    columns[Priority].worded = true;
    columns[Priority].value = [](const QJsonObject& t) { return QVariant(SupportScreen::priorityColor(deskPriority(t))); };
    columns[Priority].color = [](const QJsonObject& t) { return Material::hue(SupportScreen::priorityColor(deskPriority(t))).s600; };
    column(Date, "DATE", [](const QJsonObject& t) { return SupportScreen::ticketDate(str(t, "created_at")); });
    return new Model(columns, {}, parent);
}

// Lays out the fixed bar and the scrolling body, connects the controller, builds the hidden form
// and draws the first page. Loading starts last, so the signals it sends find their connections in
// place.
SupportScreen::SupportScreen(QWidget* parent)
    : QWidget(parent), _controller(&Registry::instance().find<SupportController>()),
      _tickets(SupportTickets::makeModel(this))
{
    setObjectName(QStringLiteral("SupportScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    PlainLabel* title = nullptr;
    // The user type is looked up when back is pressed, not when the page is built. Anyone who is
    // neither landlord nor tenant, including when no user is signed in, falls through to the agent
    // dashboard.
    QHBoxLayout* bar = UiKit::pageBar(this, QStringLiteral("Support"), QStringLiteral("supportTitle"), [] {
        auto* auth = Registry::instance().tryFind<AuthController>();
        const QString type = auth && auth->currentUser() ? auth->currentUser()->userType.value_or(QString()) : QString();
        UiKit::goBackOr(type == QLatin1String("landlord") ? QStringLiteral("/landlord/dashboard")
                        : type == QLatin1String("tenant") ? QStringLiteral("/tenant/dashboard")
                                                            : QStringLiteral("/agent/dashboard"));
    }, &title);
    title->wrapped();
    auto* report = new QPushButton(QStringLiteral("Report an Issue"));
    report->setObjectName(QStringLiteral("reportIssueButton"));
    report->setIcon(UiKit::icon(QStringLiteral("alert-circle"), QStringLiteral("alert-circle"), Qt::white, 18));
    UiKit::styleFilledButton(report, blue600, 10, 14);
    connect(report, &QPushButton::clicked, this, &SupportScreen::showReportIssueDialog);
    bar->addWidget(report);
    outer->addLayout(bar);

    auto* content = new QWidget();
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(UiKit::transparentScroll(content), 1);

    // Both signals have the same type, so one loop connects them; rebuild ignores the bool they
    // carry and asks the controller itself.
    for (auto signal : {&SupportController::isLoadingChanged, &SupportController::hasContactsErrorChanged})
        connect(_controller, signal, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::contactsChanged, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::ticketsChanged, this, &SupportScreen::rebuild);
    // A change of the submitting state touches just the button. Rebuilding the page for it would
    // gain nothing, as the form is not part of the body.
    connect(_controller, &SupportController::isSubmittingChanged, this, [this](bool busy) {
        if (_submit)
            _submit->setBusy(busy);
    });
    // The form must exist before followTheme is handed its pointer below.
    buildDialog();
    rebuild();
    // A switch recolours the page and the form where they stand: the form keeps what was typed.
    followTheme(this);
    followTheme(_dialog);
    // The labels in the body get their colours when they are made, so a theme change needs them
    // made again.
    onThemeChange(this, [this] { rebuild(); });
    fireAndForget(_controller->loadSupportData(), QStringLiteral("SupportScreen"));
}

// Gives a hue name that callers turn into shades. Case does not matter, so "Open" and "open" are
// both blue, and an unknown status is grey.
QString SupportScreen::statusColor(const QString& status)
{
    static const QHash<QString, QString> hues{{QStringLiteral("open"), QStringLiteral("blue")},
                                              {QStringLiteral("in_progress"), QStringLiteral("orange")},
                                              {QStringLiteral("resolved"), QStringLiteral("green")},
                                              {QStringLiteral("closed"), QStringLiteral("green")},
                                              {QStringLiteral("cancelled"), QStringLiteral("red")}};
    return hues.value(status.toLower(), QStringLiteral("grey"));
}

// Works like statusColor for priorities. "low" has no entry of its own and gets its grey from the
// fallback.
QString SupportScreen::priorityColor(const QString& priority)
{
    static const QHash<QString, QString> hues{{QStringLiteral("urgent"), QStringLiteral("red")},
                                              {QStringLiteral("high"), QStringLiteral("orange")},
                                              {QStringLiteral("medium"), QStringLiteral("blue")}};
    return hues.value(priority.toLower(), QStringLiteral("grey"));
}

QString SupportScreen::ticketDate(const QString& createdAt)
{
    // A ticket without a creation date shows an empty date instead of passing an empty string to
    // the formatter.
    return createdAt.isEmpty() ? QString() : SupportCells::dayAndTime(createdAt);
}

// An empty result means the text is valid; validateForm relies on that to decide whether the form
// may be sent. Blanks alone do not count as a subject.
QString SupportScreen::validateSubject(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Please enter a subject") : QString();
}

// Follows the same rule as validateSubject, where an empty string means valid. Blank text is
// tested first so that it gets its own message and not the one about length.
QString SupportScreen::validateDescription(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Please enter a description");
    // Blanks at the ends do not count towards the ten: "  printer  " is eleven characters long but
    // trims to seven and is refused.
    if (text.trimmed().size() < 10)
        return QStringLiteral("Description must be at least 10 characters");
    return {};
}

// Draws the whole body again from the controller's current state. It may run at any time after the
// constructor has made the body layout, and nothing in the body may hold state that has to last,
// because the next call discards it.
void SupportScreen::rebuild()
{
    UiKit::clearLayout(_body);
    const AppTheme theme = ThemeController::current();
    // While loading, the spinner stands alone; the panels return when the loading signal calls
    // this method again.
    if (_controller->isLoading()) {
        _body->addWidget(LoadStates::centredSpinner(40, QStringLiteral("supportLoading"), blue600), 1);
        return;
    }
    // Read once per drawing; it sets both the heading size and whether the page width is limited.
    const bool mobile = Responsive::isMobile(this);
    auto* page = new QWidget();
    if (!mobile)
        page->setMaximumWidth(1200);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    auto* holder = new QHBoxLayout();
    // The panels take the width up to the limit, starting at the left.
    holder->addWidget(page, 1, Qt::AlignTop);
    _body->addLayout(holder);
    _body->addStretch();

    // A heading over its panel.
    const auto panel = [&](const QString& heading, const QString& name, int inset) {
        col->addWidget(PlainLabel::make(heading, mobile ? 18 : 20, 700, theme.textPrimary)->wrapped());
        col->addSpacing(16);
        QVBoxLayout* inner = nullptr;
        Card* card = UiKit::card(&inner, inset);
        card->setObjectName(name);
        col->addWidget(card);
        return inner;
    };
    QVBoxLayout* contactsCol = panel(QStringLiteral("Support Contacts"), QStringLiteral("contactsPanel"), 20);
    contactsCol->setSpacing(16);
    const QJsonArray contacts = _controller->contacts();
    // The error is tested before the list, so a failed load shows its message even if the
    // controller still holds contacts.
    if (_controller->hasContactsError()) {
        contactsCol->addWidget(emptyState(QStringLiteral("alert-triangle"), 48,
                                          QStringLiteral("Encountered problems getting support contact details"), 14,
                                          QColor(0xFB8C00), QStringLiteral("contactsError")));
    } else if (!contacts.isEmpty()) {
        for (const QJsonValue& v : contacts) {
            const QJsonObject c = v.toObject();
            auto* row = new QHBoxLayout();
            row->setSpacing(16);
            auto* tile = UiKit::iconTile(QStringLiteral("lifebuoy"), QStringLiteral("lifebuoy"), blue600, 24, 48, QStringLiteral("#E3F2FD"), 10);
            row->addWidget(tile, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(0);
            // A contact without a department is headed "Support", so its row still has a title.
            texts->addWidget(PlainLabel::make(present(c, "department") ? str(c, "department") : QStringLiteral("Support"), 16, 700,
                                         theme.textPrimary, QStringLiteral("contactDepartment"))->wrapped());
            texts->addSpacing(4);
            if (present(c, "description"))
                texts->addWidget(PlainLabel::make(str(c, "description"), 14, 400, Material::grey600, QStringLiteral("contactDescription"))->wrapped());
            texts->addSpacing(8);
            auto* mail = new QHBoxLayout();
            mail->setSpacing(8);
            mail->addWidget(UiKit::iconLabel(QStringLiteral("mail"), QStringLiteral("messages"), Material::grey600, 16));
            auto* email = PlainLabel::make(str(c, "contact_email"), 14, 400, blue600, QStringLiteral("contactEmail"))->wrapped();
            // Lets the user select and copy the address with the mouse.
            email->setTextInteractionFlags(Qt::TextSelectableByMouse);
            mail->addWidget(email, 1);
            texts->addLayout(mail);
            row->addLayout(texts, 1);
            contactsCol->addLayout(row);
        }
    } else {
        contactsCol->addWidget(emptyState(QStringLiteral("lifebuoy"), 48, QStringLiteral("No support contacts available"), 14,
                                          Material::grey400, QStringLiteral("noContacts")));
    }

    col->addSpacing(32);
    const QJsonArray tickets = _controller->tickets();
    // The tickets are read before the panel is made because its inset depends on them: 40 around
    // the empty message, 20 around the cards.
    QVBoxLayout* ticketsCol = panel(QStringLiteral("My Tickets"), QStringLiteral("ticketsPanel"), tickets.isEmpty() ? 40 : 20);
    if (tickets.isEmpty())
        ticketsCol->addWidget(emptyState(QStringLiteral("receipt"), 64, QStringLiteral("No tickets yet"), 16, Material::grey400,
                                         QStringLiteral("noTickets")));
    if (!tickets.isEmpty()) {
        // One painted card per ticket from the list kit's rows.
        QList<QJsonObject> rows;
        for (const QJsonValue& v : tickets)
            rows << v.toObject();
        // The model belongs to the screen and outlasts the views, so each drawing replaces its
        // rows and attaches a new view to it.
        _tickets->setRows(rows);
        auto* cards = new ListCardView();
        cards->setObjectName(QStringLiteral("ticketCards"));
        cards->setAccessibleName(QStringLiteral("My Tickets"));
        // A view does not take ownership of its delegate, so the delegate is made a child of the
        // view and is deleted with it.
        cards->setItemDelegate(new StackedCardDelegate(deskTicketCard, cards));
        cards->setModel(_tickets);
        cards->setFitsContent(true);
        ticketsCol->addWidget(cards);
    }
}

// Builds the report form once and leaves it hidden. showReportIssueDialog later lends it to the
// modal layer and takes it back when the layer finishes.
void SupportScreen::buildDialog()
{
    // Kept hidden on the page between openings: what was typed stays.
    _dialog = new QWidget(this);
    UiKit::dialogSurface(_dialog, QStringLiteral("reportIssueDialog"), QStringLiteral("Report an Issue"), 16);
    _dialog->hide();
    auto* col = new QVBoxLayout(_dialog);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Report an Issue"), 20, 700, ThemeController::current().textPrimary)->wrapped(), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Material::grey600, 20);
    close->setObjectName(QStringLiteral("closeReportDialog"));
    // Goes through closeReportDialog because the layer, not the form, decides when the dialog
    // ends.
    connect(close, &QToolButton::clicked, this, [this] { closeReportDialog(ModalHost::Rejected); });
    header->addWidget(close);
    col->addLayout(header);
    col->addSpacing(24);

    const QString fieldCss = UiKit::fieldStyle();
    auto* fields = new QWidget();
    auto* f = new QVBoxLayout(fields);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(6);
    // Each field under its label, named and framed alike.
    const auto place = [&](QWidget* field, const QString& label, const QString& name) {
        // The extra gap separates one field from the next, so the first one goes without it.
        if (f->count() > 0)
            f->addSpacing(10);
        PlainLabel* heading = PlainLabel::make(label, 13, 600, ThemeController::current().textPrimary)->wrapped();
        f->addWidget(heading);
        field->setObjectName(name);
        field->setAccessibleName(label);
        field->setStyleSheet(fieldCss);
        f->addWidget(field);
        return heading;
    };
    _departmentLabel = place(_department = new QComboBox(), QStringLiteral("Department (Optional)"), QStringLiteral("departmentField"));
    place(_priority = new QComboBox(), QStringLiteral("Priority"), QStringLiteral("priorityField"));
    // The shown word and the value sent to the controller are kept apart: the list displays "High"
    // while submitTicket reads "high" from the item's data.
    for (auto [text, value] : {std::pair{"Low", "low"}, std::pair{"Medium", "medium"}, std::pair{"High", "high"},
                               std::pair{"Urgent", "urgent"}})
        _priority->addItem(QString::fromLatin1(text), QString::fromLatin1(value));
    // Index 1 is Medium, the same default that deskPriority uses for tickets without a priority
    // and that submitTicket returns to after success. Reordering the entries means changing both
    // indexes.
    _priority->setCurrentIndex(1);
    place(_subject = new QLineEdit(), QStringLiteral("Subject"), QStringLiteral("subjectField"));
    // Stays empty until validateForm writes a message into it; the same goes for the label under
    // the description.
    _subjectError = PlainLabel::make(QString(), 12, 400, Material::red600, QStringLiteral("subjectError"))->wrapped();
    f->addWidget(_subjectError);
    place(_description = new QPlainTextEdit(), QStringLiteral("Description"), QStringLiteral("descriptionField"));
    // Without this, Tab would type a tab character and keyboard users could not move on to the
    // submit button.
    _description->setTabChangesFocus(true);
    // Room for five lines plus 28 pixels for the frame and padding: a line spacing of 17 gives 17
    // * 5 + 28 = 113.
    _description->setFixedHeight(_description->fontMetrics().lineSpacing() * 5 + 28);
    _descriptionError = PlainLabel::make(QString(), 12, 400, Material::red600, QStringLiteral("descriptionError"))->wrapped();
    f->addWidget(_descriptionError);
    f->addStretch();
    col->addWidget(UiKit::transparentScroll(fields), 1);
    col->addSpacing(24);
    _submit = new BusyButton(QStringLiteral("Submit Ticket"));
    _submit->setObjectName(QStringLiteral("submitTicketButton"));
    _submit->setMinimumHeight(48);
    UiKit::styleFilledButton(_submit, blue600, 12, 16);
    _submit->setSpinner(20, Qt::white);
    connect(_submit, &QPushButton::clicked, this, [this] {
        // Validation runs first, so messages refresh even while a ticket is being sent; the second
        // test then keeps another click from sending it twice.
        if (!validateForm() || _controller->isSubmitting())
            return;
        QPointer<SupportScreen> self(this);
        // The pointer is passed as an argument because a coroutine keeps its parameters in its own
        // frame. A capture would live in the temporary lambda and be gone once this statement
        // ends.
        fireAndForget([](QPointer<SupportScreen> s) -> QCoro::Task<void> {
            const bool ok = co_await s->submitTicket();
            // The screen may have been destroyed during the wait. After a failure the dialog stays
            // open with everything that was typed.
            if (s && ok)
                s->closeReportDialog(ModalHost::Accepted);
        }(self), QStringLiteral("SupportScreen"));
    });
    col->addWidget(_submit);
}

// Refreshes the department list, sizes the form for the window and lends it to the modal layer.
// Calling it while the dialog is already up refreshes the list but does not open a second one.
void SupportScreen::showReportIssueDialog()
{
    // The department list follows the contacts known when the dialog opens.
    const QString chosen = _department->currentData().toString();
    _department->clear();
    // The blank first entry carries an invalid value, which submitTicket takes to mean that no
    // department was chosen.
    _department->addItem(QString(), QVariant());
    for (const QJsonValue& v : _controller->contacts()) {
        const QJsonObject c = v.toObject();
        _department->addItem(str(c, "department"), str(c, "department"));
    }
    // findData gives -1 when the earlier department is no longer among the contacts, and the next
    // line then falls back to the blank entry.
    const int at = chosen.isEmpty() ? 0 : _department->findData(chosen);
    _department->setCurrentIndex(at < 0 ? 0 : at);
    // With no contacts there is nothing to choose from, so the field and its label are hidden
    // together.
    const bool hasContacts = !_controller->contacts().isEmpty();
    _department->setVisible(hasContacts);
    _departmentLabel->setVisible(hasContacts);
    // A form that already has a host is on screen, and showing it again would put it on the layer
    // twice.
    if (ModalHost::hostOf(_dialog))
        return;
    // Always a box: at most 600 x 700, smaller when the window is.
    _dialog->setFixedWidth(int(std::min<qreal>(600, std::max<qreal>(280, Responsive::screenWidth(this) - 48))));
    _dialog->setMinimumHeight(0);
    // The same rule applies to the height, between 240 and 700, but as an upper limit, so a
    // shorter form may stay shorter.
    _dialog->setMaximumHeight(int(std::min<qreal>(700, std::max<qreal>(240, Responsive::screenHeight(this) - 48))));
    ModalHost::Options options;
    _dialog->show(); // hidden by hand on the page, it would stay hidden on the layer
    // The task is kept in a variable so that the finished handler can be connected before the task
    // is handed off.
    QCoro::Task<int> shown = DialogUtils::showDialog(_dialog, options, this);
    // The layer deletes what it holds: the form comes back to the page first.
    if (ModalHost* host = ModalHost::hostOf(_dialog)) {
        // Brings the form back to the page, hidden, so that its fields are there for the next
        // opening. The guards cover a screen or form that was destroyed before the layer finished.
        connect(host, &ModalHost::finished, this, [self = QPointer<SupportScreen>(this)] {
            if (!self || !self->_dialog)
                return;
            self->_dialog->hide();
            self->_dialog->setParent(self);
        });
    }
    fireAndForget(std::move(shown), QStringLiteral("SupportScreen"));
}

// Ends the dialog with the given result. When the form is not on a layer there is no host and
// nothing happens, so callers need not check first.
void SupportScreen::closeReportDialog(int result)
{
    if (ModalHost* host = _dialog ? ModalHost::hostOf(_dialog) : nullptr)
        host->finish(result);
}

// Ends a dialog that is still open while the members it uses exist; when none is open, this does
// nothing.
SupportScreen::~SupportScreen()
{
    closeReportDialog(ModalHost::Dismissed);
}

bool SupportScreen::validateForm()
{
    // Both messages are written before either is tested, so the user sees every problem at once,
    // and a corrected field loses its old message.
    _subjectError->setText(validateSubject(_subject->text()));
    _descriptionError->setText(validateDescription(_description->toPlainText()));
    return _subjectError->text().isEmpty() && _descriptionError->text().isEmpty();
}

// Sends the form and answers whether the controller accepted it. The caller closes the dialog;
// this method only resets the fields.
QCoro::Task<bool> SupportScreen::submitTicket()
{
    // Checked here as well as in the button's handler, so no caller can send an invalid form.
    if (!validateForm())
        co_return false;
    QPointer<SupportScreen> self(this);
    std::optional<QString> department;
    if (_department->isVisible() || !_controller->contacts().isEmpty()) {
        const QString d = _department->currentData().toString();
        // The blank entry has an invalid value and leaves the department unset, which the
        // controller receives as no value and not as an empty string.
        if (_department->currentData().isValid())
            department = d;
    }
    // Subject and description are sent trimmed, in the same form that validation measured them.
    const bool ok = co_await _controller->submitTicket(department, _description->toPlainText().trimmed(),
                                                        _priority->currentData().toString(), _subject->text().trimmed());
    // If the screen went away during the wait, its fields are gone too, so the result is returned
    // without touching them.
    if (!self)
        co_return ok;
    // The fields are reset on success alone, so a failed attempt can be repeated without typing
    // everything again. Clearing the error labels gives the next opening a fresh form.
    if (ok) {
        _subject->clear();
        _description->clear();
        _department->setCurrentIndex(0);
        _priority->setCurrentIndex(1);
        _subjectError->clear();
        _descriptionError->clear();
    }
    co_return ok;
}
