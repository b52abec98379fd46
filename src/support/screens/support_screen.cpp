#include "support/screens/support_screen.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/controllers/support_controller.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QString str(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : (v.isDouble() ? QString::number(v.toDouble()) : QString());
}

bool present(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

PlainLabel* label(const QString& text, const QString& name = {})
{
    auto* l = new PlainLabel(text);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}
} // namespace

SupportScreen::SupportScreen(QWidget* parent)
    : QWidget(parent), _controller(&Registry::instance().find<SupportController>())
{
    setObjectName(QStringLiteral("SupportScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    auto* back = new QPushButton(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [] {
        auto* router = RouterDelegate::root();
        if (!router || router->back())
            return;
        auto* auth = Registry::instance().tryFind<AuthController>();
        const QString type = auth && auth->currentUser() ? auth->currentUser()->userType.value_or(QString()) : QString();
        router->offAllNamed(type == QLatin1String("landlord") ? QStringLiteral("/landlord/dashboard")
                            : type == QLatin1String("tenant") ? QStringLiteral("/tenant/dashboard")
                                                                : QStringLiteral("/agent/dashboard"));
    });
    bar->addWidget(back);
    auto* title = label(QStringLiteral("Support"));
    bar->addWidget(title, 1);
    auto* report = new QPushButton(QStringLiteral("Report an Issue"));
    report->setObjectName(QStringLiteral("reportIssueButton"));
    connect(report, &QPushButton::clicked, this, &SupportScreen::showReportIssueDialog);
    bar->addWidget(report);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    auto* content = new QWidget();
    _body = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    for (auto signal : {&SupportController::isLoadingChanged, &SupportController::hasContactsErrorChanged})
        connect(_controller, signal, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::contactsChanged, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::ticketsChanged, this, &SupportScreen::rebuild);
    connect(_controller, &SupportController::isSubmittingChanged, this, [this](bool busy) {
        if (_submit) {
            _submit->setEnabled(!busy);
            _submit->setText(busy ? QStringLiteral("Submitting...") : QStringLiteral("Submit Ticket"));
        }
    });
    buildDialog();
    rebuild();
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
    clearLayout(_body);
    if (_controller->isLoading()) {
        auto* busy = new QProgressBar();
        busy->setObjectName(QStringLiteral("supportLoading"));
        busy->setRange(0, 0);
        busy->setAccessibleName(QStringLiteral("Loading"));
        _body->addWidget(busy);
        _body->addStretch();
        return;
    }
    _body->addWidget(label(QStringLiteral("Support Contacts")));
    const QJsonArray contacts = _controller->contacts();
    if (_controller->hasContactsError()) {
        _body->addWidget(label(QStringLiteral("Encountered problems getting support contact details"), QStringLiteral("contactsError")));
    } else if (!contacts.isEmpty()) {
        for (const QJsonValue& v : contacts) {
            const QJsonObject c = v.toObject();
            _body->addWidget(label(present(c, "department") ? str(c, "department") : QStringLiteral("Support"),
                                   QStringLiteral("contactDepartment")));
            if (present(c, "description"))
                _body->addWidget(label(str(c, "description")));
            _body->addWidget(label(str(c, "contact_email"), QStringLiteral("contactEmail")));
        }
    } else {
        _body->addWidget(label(QStringLiteral("No support contacts available"), QStringLiteral("noContacts")));
    }
    _body->addWidget(label(QStringLiteral("My Tickets")));
    const QJsonArray tickets = _controller->tickets();
    if (tickets.isEmpty())
        _body->addWidget(label(QStringLiteral("No tickets yet"), QStringLiteral("noTickets")));
    for (const QJsonValue& v : tickets) {
        const QJsonObject t = v.toObject();
        auto* card = new QWidget();
        card->setObjectName(QStringLiteral("ticketCard"));
        auto* col = new QVBoxLayout(card);
        auto* top = new QHBoxLayout();
        top->addWidget(label(str(t, "ticket_number")), 1);
        const QString status = present(t, "status") ? str(t, "status") : QStringLiteral("open");
        auto* badge = label(status.toUpper(), QStringLiteral("statusBadge"));
        badge->setProperty("colorName", statusColor(status));
        top->addWidget(badge);
        col->addLayout(top);
        col->addWidget(label(str(t, "subject")));
        auto* description = label(str(t, "description"));
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
        col->addWidget(description);
        auto* meta = new QHBoxLayout();
        if (present(t, "department"))
            meta->addWidget(label(str(t, "department"), QStringLiteral("ticketDepartment")));
        const QString priority = present(t, "priority") ? str(t, "priority") : QStringLiteral("medium");
        auto* prio = label(priority.toUpper(), QStringLiteral("priorityMark"));
        prio->setProperty("colorName", priorityColor(priority));
        meta->addWidget(prio);
        meta->addStretch();
        const QString date = ticketDate(str(t, "created_at"));
        if (!date.isEmpty())
            meta->addWidget(label(date, QStringLiteral("ticketDate")));
        col->addLayout(meta);
        _body->addWidget(card);
    }
    _body->addStretch();
}

void SupportScreen::buildDialog()
{
    _dialog = new QDialog(this);
    _dialog->setObjectName(QStringLiteral("reportIssueDialog"));
    _dialog->setWindowTitle(QStringLiteral("Report an Issue"));
    _dialog->setMaximumSize(600, 700);
    auto* col = new QVBoxLayout(_dialog);
    col->addWidget(label(QStringLiteral("Report an Issue")));
    _departmentLabel = label(QStringLiteral("Department (Optional)"));
    _department = new QComboBox();
    _department->setObjectName(QStringLiteral("departmentField"));
    _department->setAccessibleName(QStringLiteral("Department (Optional)"));
    col->addWidget(_departmentLabel);
    col->addWidget(_department);
    col->addWidget(label(QStringLiteral("Priority")));
    _priority = new QComboBox();
    _priority->setObjectName(QStringLiteral("priorityField"));
    _priority->setAccessibleName(QStringLiteral("Priority"));
    for (auto [text, value] : {std::pair{"Low", "low"}, std::pair{"Medium", "medium"}, std::pair{"High", "high"},
                               std::pair{"Urgent", "urgent"}})
        _priority->addItem(QString::fromLatin1(text), QString::fromLatin1(value));
    _priority->setCurrentIndex(1);
    col->addWidget(_priority);
    col->addWidget(label(QStringLiteral("Subject")));
    _subject = new QLineEdit();
    _subject->setObjectName(QStringLiteral("subjectField"));
    _subject->setAccessibleName(QStringLiteral("Subject"));
    col->addWidget(_subject);
    _subjectError = label(QString(), QStringLiteral("subjectError"));
    col->addWidget(_subjectError);
    col->addWidget(label(QStringLiteral("Description")));
    _description = new QPlainTextEdit();
    _description->setObjectName(QStringLiteral("descriptionField"));
    _description->setAccessibleName(QStringLiteral("Description"));
    col->addWidget(_description);
    _descriptionError = label(QString(), QStringLiteral("descriptionError"));
    col->addWidget(_descriptionError);
    _submit = new QPushButton(QStringLiteral("Submit Ticket"));
    _submit->setObjectName(QStringLiteral("submitTicketButton"));
    connect(_submit, &QPushButton::clicked, this, [this] {
        if (!validateForm() || _controller->isSubmitting())
            return;
        QPointer<SupportScreen> self(this);
        fireAndForget([](QPointer<SupportScreen> s) -> QCoro::Task<void> {
            const bool ok = co_await s->submitTicket();
            if (s && ok && s->_dialog)
                s->_dialog->accept();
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
    _dialog->open();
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
