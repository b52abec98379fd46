#include "support/screens/support_screen.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/support_controller.h"
#include "support/screens/support_ticket_cards.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/list_views.h"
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
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString str(const QJsonObject& o, const char* key) { return json::str(o.value(QLatin1String(key))); }

bool present(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

const QColor blue600(0x1E88E5);

// A panel's empty or failed state: its icon over a wrapped grey line.
QWidget* emptyState(const QString& icon, int iconSize, const QString& text, qreal textSize, const QColor& iconColor,
                    const QString& name)
{
    return LoadStates::emptyPanel({.icon = icon, .iconSize = iconSize, .iconColour = iconColor, .title = text, .titleSize = textSize,
                                   .titleWeight = 400, .titleColour = Material::grey600, .wrapTitle = true, .titleName = name,
                                   .centred = false, .margins = QMargins(), .spacing = 16});
}
} // namespace

SupportScreen::SupportScreen(QWidget* parent)
    : QWidget(parent), _controller(&Registry::instance().find<SupportController>()),
      _tickets(SupportTickets::makeModel(this))
{
    setObjectName(QStringLiteral("SupportScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 8, 16, 8);
    auto* back = UiKit::backButton(ThemeController::current().textPrimary);
    connect(back, &QToolButton::clicked, this, [] {
        auto* auth = Registry::instance().tryFind<AuthController>();
        const QString type = auth && auth->currentUser() ? auth->currentUser()->userType.value_or(QString()) : QString();
        UiKit::goBackOr(type == QLatin1String("landlord") ? QStringLiteral("/landlord/dashboard")
                        : type == QLatin1String("tenant") ? QStringLiteral("/tenant/dashboard")
                                                            : QStringLiteral("/agent/dashboard"));
    });
    bar->addWidget(back);
    bar->addWidget(PlainLabel::make(QStringLiteral("Support"), 20, 700, ThemeController::current().textPrimary,
                                    QStringLiteral("supportTitle"))->wrapped(), 1);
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

    for (auto signal : {&SupportController::isLoadingChanged, &SupportController::hasContactsErrorChanged})
        connect(_controller, signal, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::contactsChanged, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::ticketsChanged, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::isSubmittingChanged, this, [this](bool busy) {
        if (_submit) {
            _submit->setBusy(busy);
        }
    });
    buildDialog();
    rebuild();
    // A switch recolours the page and the form where they stand: the form keeps what was typed.
    followTheme(this);
    followTheme(_dialog);
    onThemeChange(this, [this] { rebuild(); });
    fireAndForget(_controller->loadSupportData(), QStringLiteral("SupportScreen"));
}

QString SupportScreen::statusColor(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("open"))
        return QStringLiteral("blue");
    if (s == QLatin1String("in_progress"))
        return QStringLiteral("orange");
    if (s == QLatin1String("resolved") || s == QLatin1String("closed"))
        return QStringLiteral("green");
    if (s == QLatin1String("cancelled"))
        return QStringLiteral("red");
    return QStringLiteral("grey");
}

QString SupportScreen::priorityColor(const QString& priority)
{
    const QString p = priority.toLower();
    if (p == QLatin1String("urgent"))
        return QStringLiteral("red");
    if (p == QLatin1String("high"))
        return QStringLiteral("orange");
    if (p == QLatin1String("medium"))
        return QStringLiteral("blue");
    return QStringLiteral("grey");
}

QString SupportScreen::ticketDate(const QString& createdAt)
{
    if (createdAt.isEmpty())
        return {};
    QDateTime t = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(createdAt, Qt::ISODate);
    if (!t.isValid())
        return {};
    // Written as sent: an answer in UTC shows UTC.
    const QDateTime shown(t.date(), t.time());
    return QLocale(QStringLiteral("en_US")).toString(shown, QStringLiteral("MMM d, yyyy • h:mm AP"));
}

QString SupportScreen::validateSubject(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Please enter a subject") : QString();
}

QString SupportScreen::validateDescription(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Please enter a description");
    if (text.trimmed().size() < 10)
        return QStringLiteral("Description must be at least 10 characters");
    return {};
}

void SupportScreen::rebuild()
{
    UiKit::clearLayout(_body);
    const AppTheme theme = ThemeController::current();
    if (_controller->isLoading()) {
        auto* busy = new DotSpinner(blue600, 40);
        busy->setObjectName(QStringLiteral("supportLoading"));
        busy->setAccessibleName(QStringLiteral("Loading"));
        _body->addStretch();
        _body->addWidget(busy, 0, Qt::AlignCenter);
        _body->addStretch();
        return;
    }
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

    col->addWidget(PlainLabel::make(QStringLiteral("Support Contacts"), mobile ? 18 : 20, 700, theme.textPrimary)->wrapped());
    col->addSpacing(16);
    QVBoxLayout* contactsCol = nullptr;
    Card* contactsPanel = UiKit::card(&contactsCol, 20);
    contactsPanel->setObjectName(QStringLiteral("contactsPanel"));
    contactsCol->setSpacing(16);
    col->addWidget(contactsPanel);
    const QJsonArray contacts = _controller->contacts();
    if (_controller->hasContactsError()) {
        contactsCol->addWidget(emptyState(QStringLiteral("alert-triangle"), 48,
                                          QStringLiteral("Encountered problems getting support contact details"), 14,
                                          QColor(0xFB8C00), QStringLiteral("contactsError")));
    } else if (!contacts.isEmpty()) {
        for (const QJsonValue& v : contacts) {
            const QJsonObject c = v.toObject();
            auto* row = new QHBoxLayout();
            row->setSpacing(16);
            auto* tile = UiKit::iconLabel(QStringLiteral("lifebuoy"), QStringLiteral("lifebuoy"), blue600, 24);
            tile->setFixedSize(48, 48);
            tile->setAlignment(Qt::AlignCenter);
            tile->setAttribute(Qt::WA_StyledBackground);
            tile->setStyleSheet(QStringLiteral("background: #E3F2FD; border-radius: 10px;"));
            row->addWidget(tile, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(0);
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
    col->addWidget(PlainLabel::make(QStringLiteral("My Tickets"), mobile ? 18 : 20, 700, theme.textPrimary)->wrapped());
    col->addSpacing(16);
    const QJsonArray tickets = _controller->tickets();
    QVBoxLayout* ticketsCol = nullptr;
    Card* ticketsPanel = UiKit::card(&ticketsCol, tickets.isEmpty() ? 40 : 20);
    ticketsPanel->setObjectName(QStringLiteral("ticketsPanel"));
    col->addWidget(ticketsPanel);
    if (tickets.isEmpty())
        ticketsCol->addWidget(emptyState(QStringLiteral("receipt"), 64, QStringLiteral("No tickets yet"), 16, Material::grey400,
                                         QStringLiteral("noTickets")));
    if (!tickets.isEmpty()) {
        // One painted card per ticket from the list kit's rows.
        QList<QJsonObject> rows;
        for (const QJsonValue& v : tickets)
            rows << v.toObject();
        _tickets->setRows(rows);
        auto* cards = new ListCardView();
        cards->setObjectName(QStringLiteral("ticketCards"));
        cards->setAccessibleName(QStringLiteral("My Tickets"));
        cards->setItemDelegate(new SupportTicketDelegate(cards));
        cards->setModel(_tickets);
        cards->setFitsContent(true);
        ticketsCol->addWidget(cards);
    }
}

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
    connect(close, &QToolButton::clicked, this, [this] { closeReportDialog(ModalHost::Rejected); });
    header->addWidget(close);
    col->addLayout(header);
    col->addSpacing(24);

    const QString fieldCss = UiKit::fieldStyle();
    auto* fields = new QWidget();
    auto* f = new QVBoxLayout(fields);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(6);
    auto fieldLabel = [&](const QString& text) {
        auto* l = PlainLabel::make(text, 13, 600, ThemeController::current().textPrimary)->wrapped();
        f->addWidget(l);
        return l;
    };
    _departmentLabel = fieldLabel(QStringLiteral("Department (Optional)"));
    _department = new QComboBox();
    _department->setObjectName(QStringLiteral("departmentField"));
    _department->setAccessibleName(QStringLiteral("Department (Optional)"));
    _department->setStyleSheet(fieldCss);
    f->addWidget(_department);
    f->addSpacing(10);
    fieldLabel(QStringLiteral("Priority"));
    _priority = new QComboBox();
    _priority->setObjectName(QStringLiteral("priorityField"));
    _priority->setAccessibleName(QStringLiteral("Priority"));
    _priority->setStyleSheet(fieldCss);
    for (auto [text, value] : {std::pair{"Low", "low"}, std::pair{"Medium", "medium"}, std::pair{"High", "high"},
                               std::pair{"Urgent", "urgent"}})
        _priority->addItem(QString::fromLatin1(text), QString::fromLatin1(value));
    _priority->setCurrentIndex(1);
    f->addWidget(_priority);
    f->addSpacing(10);
    fieldLabel(QStringLiteral("Subject"));
    _subject = new QLineEdit();
    _subject->setObjectName(QStringLiteral("subjectField"));
    _subject->setAccessibleName(QStringLiteral("Subject"));
    _subject->setStyleSheet(fieldCss);
    f->addWidget(_subject);
    _subjectError = PlainLabel::make(QString(), 12, 400, Material::red600, QStringLiteral("subjectError"))->wrapped();
    f->addWidget(_subjectError);
    f->addSpacing(10);
    fieldLabel(QStringLiteral("Description"));
    _description = new QPlainTextEdit();
    _description->setObjectName(QStringLiteral("descriptionField"));
    _description->setAccessibleName(QStringLiteral("Description"));
    _description->setStyleSheet(fieldCss);
    _description->setTabChangesFocus(true);
    _description->setFixedHeight(_description->fontMetrics().lineSpacing() * 5 + 28);
    f->addWidget(_description);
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
        if (!validateForm() || _controller->isSubmitting())
            return;
        QPointer<SupportScreen> self(this);
        fireAndForget([](QPointer<SupportScreen> s) -> QCoro::Task<void> {
            const bool ok = co_await s->submitTicket();
            if (s && ok)
                s->closeReportDialog(ModalHost::Accepted);
        }(self), QStringLiteral("SupportScreen"));
    });
    col->addWidget(_submit);
}

void SupportScreen::showReportIssueDialog()
{
    // The department list follows the contacts known when the dialog opens.
    const QString chosen = _department->currentData().toString();
    _department->clear();
    _department->addItem(QString(), QVariant());
    for (const QJsonValue& v : _controller->contacts()) {
        const QJsonObject c = v.toObject();
        _department->addItem(str(c, "department"), str(c, "department"));
    }
    const int at = chosen.isEmpty() ? 0 : _department->findData(chosen);
    _department->setCurrentIndex(at < 0 ? 0 : at);
    const bool hasContacts = !_controller->contacts().isEmpty();
    _department->setVisible(hasContacts);
    _departmentLabel->setVisible(hasContacts);
    if (ModalHost::hostOf(_dialog))
        return;
    // Always a box: at most 600 x 700, smaller when the window is.
    _dialog->setFixedWidth(int(std::min<qreal>(600, std::max<qreal>(280, Responsive::screenWidth(this) - 48))));
    _dialog->setMinimumHeight(0);
    _dialog->setMaximumHeight(int(std::min<qreal>(700, std::max<qreal>(240, Responsive::screenHeight(this) - 48))));
    ModalHost::Options options;
    _dialog->show(); // hidden by hand on the page, it would stay hidden on the layer
    QCoro::Task<int> shown = DialogUtils::showDialog(_dialog, options, this);
    // The layer deletes what it holds: the form comes back to the page first.
    if (ModalHost* host = ModalHost::hostOf(_dialog)) {
        connect(host, &ModalHost::finished, this, [self = QPointer<SupportScreen>(this)] {
            if (!self || !self->_dialog)
                return;
            self->_dialog->hide();
            self->_dialog->setParent(self);
        });
    }
    fireAndForget(std::move(shown), QStringLiteral("SupportScreen"));
}

void SupportScreen::closeReportDialog(int result)
{
    if (ModalHost* host = _dialog ? ModalHost::hostOf(_dialog) : nullptr)
        host->finish(result);
}

SupportScreen::~SupportScreen()
{
    closeReportDialog(ModalHost::Dismissed);
}

bool SupportScreen::validateForm()
{
    _subjectError->setText(validateSubject(_subject->text()));
    _descriptionError->setText(validateDescription(_description->toPlainText()));
    return _subjectError->text().isEmpty() && _descriptionError->text().isEmpty();
}

QCoro::Task<bool> SupportScreen::submitTicket()
{
    if (!validateForm())
        co_return false;
    QPointer<SupportScreen> self(this);
    std::optional<QString> department;
    if (_department->isVisible() || !_controller->contacts().isEmpty()) {
        const QString d = _department->currentData().toString();
        if (_department->currentData().isValid())
            department = d;
    }
    const bool ok = co_await _controller->submitTicket(department, _description->toPlainText().trimmed(),
                                                        _priority->currentData().toString(), _subject->text().trimmed());
    if (!self)
        co_return ok;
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
