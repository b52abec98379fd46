#include "staff/screens/staff_form_fields.h"

#include "staff/controllers/staff_controller.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using StaffForm::Shell;

namespace {

QString staffFieldName(const QString& key)
{
    QString out;
    bool up = false;
    for (const QChar c : key) {
        if (c == QLatin1Char('_')) {
            up = true;
            continue;
        }
        out.append(up ? c.toUpper() : c);
        up = false;
    }
    return out + QStringLiteral("Field");
}

PlainLabel* staffSection(const QString& title)
{
    return PlainLabel::make(title, 15, 700, ThemeController::current().textPrimary);
}

} // namespace

StaffFormFields::StaffFormFields(Shell shell, bool wide, QWidget* parent)
    : QWidget(parent), _shell(shell), _wide(wide), _c(&StaffController::registered())
{
    setObjectName(QStringLiteral("staffFormFields"));
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    switch (shell) {
    case Shell::Dialog: {
        auto* banner = new QWidget();
        banner->setObjectName(QStringLiteral("addStaffBanner"));
        auto* b = new QVBoxLayout(banner);
        b->setContentsMargins(16, 12, 16, 12);
        b->addWidget(PlainLabel::make(QStringLiteral("Create New Staff Member"), 16, 700, Qt::white));
        b->addWidget(PlainLabel::make(QStringLiteral("Complete the form below to register a new staff member to the system."),
                                      13, 400, Qt::white)
                         ->wrapped());
        QColor faded = theme.primary;
        faded.setAlphaF(0.8);
        banner->setStyleSheet(QStringLiteral("#addStaffBanner{border-radius:12px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                                             "stop:0 %1, stop:1 %2);}")
                                  .arg(UiKit::css(theme.primary), UiKit::css(faded)));
        col->addWidget(banner);
        col->addWidget(text("first_name", "First Name *"));
        col->addWidget(text("middle_name", "Middle Name"));
        col->addWidget(text("last_name", "Last Name"));
        col->addWidget(text("email", "Email *"));
        col->addWidget(text("identification_number", "Identification Number"));
        col->addWidget(pair(text("initial_password", "Initial Password *", true),
                            text("confirm_password", "Confirm Password *", true)));
        col->addWidget(text("phone", "Phone"));
        col->addWidget(text("job_title", "Job Title"));
        col->addWidget(text("department", "Department"));
        col->addWidget(roleField(QStringLiteral("Role")));
        col->addWidget(statusField());
        break;
    }
    case Shell::Page:
        col->addWidget(staffSection(QStringLiteral("Basic Information")));
        col->addWidget(text("first_name", "First Name *"));
        col->addWidget(text("middle_name", "Middle Name"));
        col->addWidget(text("last_name", "Last Name *"));
        col->addWidget(text("email", "Email *"));
        col->addWidget(text("phone", "Phone"));
        col->addWidget(text("identification_number", "Identification Number *"));
        col->addWidget(staffSection(QStringLiteral("Job Information")));
        col->addWidget(pair(text("job_title", "Job Title"), text("department", "Department")));
        col->addWidget(roleField(QStringLiteral("Role *")));
        col->addWidget(statusField());
        col->addWidget(staffSection(QStringLiteral("Account Access")));
        col->addWidget(text("initial_password", "Initial Password *", true));
        break;
    case Shell::Edit:
        col->addWidget(text("first_name", "First Name *"));
        col->addWidget(text("middle_name", "Middle Name"));
        col->addWidget(text("last_name", "Last Name"));
        col->addWidget(text("email", "Email *"));
        col->addWidget(text("phone", "Phone"));
        col->addWidget(text("identification_number", "Identification Number"));
        col->addWidget(pair(text("job_title", "Job Title"), text("department", "Department")));
        col->addWidget(statusField());
        col->addWidget(roleField(QStringLiteral("Role")));
        break;
    }
    if (QLineEdit* email = _texts.value("email")->lineEdit())
        email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    if (QLineEdit* phone = _texts.value("phone")->lineEdit())
        phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(_c, &StaffController::rolesChanged, this, &StaffFormFields::syncRoles);
    syncRoles();
}

QWidget* StaffFormFields::pair(QWidget* a, QWidget* b)
{
    auto* row = new QWidget();
    QBoxLayout* layout = _wide ? static_cast<QBoxLayout*>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(a, 1, Qt::AlignTop);
    layout->addWidget(b, 1, Qt::AlignTop);
    return row;
}

TextField* StaffFormFields::text(const QString& key, const QString& label, bool password)
{
    TextField::Options o;
    o.placeholder = label; // the label stands inside the empty field too
    o.password = password;
    o.trim = !password;
    auto* f = new TextField(staffFieldName(key), label, o);
    if (password) {
        // The eye button shows or masks the typed text.
        QLineEdit* line = f->lineEdit();
        QAction* eye = line->addAction(UiKit::icon(QStringLiteral("eye"), QStringLiteral("eye"), Material::grey600, 18),
                                       QLineEdit::TrailingPosition);
        eye->setObjectName(staffFieldName(key) + QStringLiteral("Eye"));
        eye->setToolTip(QStringLiteral("Show password"));
        connect(eye, &QAction::triggered, line, [line, eye] {
            const bool masked = line->echoMode() == QLineEdit::Password;
            line->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
            eye->setToolTip(masked ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
        });
    }
    connect(f, &TextField::textChanged, this, &StaffFormFields::edited);
    _texts.insert(key, f);
    return f;
}

FormField* StaffFormFields::statusField()
{
    _status = new QComboBox();
    _status->setObjectName(QStringLiteral("statusField"));
    _status->setStyleSheet(UiKit::fieldStyle());
    for (const StaffOption& o : StaffController::statusOptions())
        _status->addItem(o.label, o.value);
    _status->setCurrentIndex(_status->findData(QStringLiteral("active")));
    connect(_status, &QComboBox::activated, this, [this](int i) {
        _storedStatus = _status->itemData(i).toString();
        Q_EMIT edited();
    });
    auto* f = new FormField(QStringLiteral("statusField"), QStringLiteral("Status *"), _status);
    _choices.insert("status", f);
    return f;
}

FormField* StaffFormFields::roleField(const QString& label)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    _role = new QComboBox();
    _role->setObjectName(QStringLiteral("roleField"));
    _role->setStyleSheet(UiKit::fieldStyle());
    _role->setPlaceholderText(_shell == Shell::Page ? label : QStringLiteral("Select a role (optional)"));
    _role->setAccessibleName(label);
    connect(_role, &QComboBox::activated, this, [this](int i) {
        _roleId = _role->itemData(i).toLongLong();
        syncRoles();
        Q_EMIT edited();
    });
    col->addWidget(_role);
    _rolesLoading = new QProgressBar();
    _rolesLoading->setObjectName(QStringLiteral("rolesLoading"));
    _rolesLoading->setRange(0, 0);
    _rolesLoading->setMaximumHeight(4);
    _rolesLoading->setTextVisible(false);
    col->addWidget(_rolesLoading);
    if (_shell == Shell::Dialog) {
        _description = PlainLabel::make(QString(), 12, 400, Material::grey600, QStringLiteral("roleDescription"));
        QFont f = _description->font();
        f.setItalic(true);
        _description->setFont(f);
        _description->wrapped();
        col->addWidget(_description);
    }
    auto* f = new FormField(QStringLiteral("roleField"), label, box);
    _choices.insert("role_id", f);
    return f;
}

void StaffFormFields::syncRoles()
{
    const bool loading = _c->isLoadingRoles();
    _rolesLoading->setVisible(loading);
    _role->setVisible(!loading);
    {
        const QSignalBlocker block(_role);
        _role->clear();
        for (const QJsonValue& v : _c->roles()) {
            const QJsonObject r = v.toObject();
            const QJsonValue name = r.value(QStringLiteral("role_name"));
            _role->addItem(name.isString() ? name.toString() : QStringLiteral("Unknown Role"), r.value(QStringLiteral("id")).toInteger());
        }
        _role->setCurrentIndex(_roleId ? _role->findData(*_roleId) : -1);
    }
    if (_description) {
        QString description;
        for (const QJsonValue& v : _c->roles())
            if (_roleId && v.toObject().value(QStringLiteral("id")).toInteger() == *_roleId)
                description = v.toObject().value(QStringLiteral("description")).toString();
        _description->setText(description);
        _description->setVisible(_roleId.has_value() && !description.isEmpty());
    }
}

StaffForm::Values StaffFormFields::values() const
{
    StaffForm::Values v;
    auto get = [this](const char* key) {
        TextField* f = _texts.value(QLatin1String(key));
        return f ? f->text() : QString();
    };
    v.firstName = get("first_name");
    v.middleName = get("middle_name");
    v.lastName = get("last_name");
    v.email = get("email");
    v.phone = get("phone");
    v.identificationNumber = get("identification_number");
    v.jobTitle = get("job_title");
    v.department = get("department");
    v.password = get("initial_password");
    v.confirmPassword = get("confirm_password");
    v.status = _storedStatus;
    v.roleId = _roleId;
    return v;
}

void StaffFormFields::setValues(const StaffForm::Values& v)
{
    const QList<QPair<const char*, QString>> texts{{"first_name", v.firstName}, {"middle_name", v.middleName},
                                                   {"last_name", v.lastName},   {"email", v.email},
                                                   {"phone", v.phone},          {"identification_number", v.identificationNumber},
                                                   {"job_title", v.jobTitle},   {"department", v.department}};
    for (const auto& [key, value] : texts)
        if (TextField* f = _texts.value(QLatin1String(key)))
            f->setText(value);
    _storedStatus = v.status;
    _status->setCurrentIndex(v.status ? _status->findData(*v.status) : -1);
    _roleId = v.roleId;
    syncRoles();
}

bool StaffFormFields::validate()
{
    const QMap<QString, QString> messages = StaffForm::check(values(), _shell);
    for (auto it = _texts.cbegin(); it != _texts.cend(); ++it)
        it.value()->setMessage(messages.value(it.key()));
    for (auto it = _choices.cbegin(); it != _choices.cend(); ++it)
        it.value()->setMessage(messages.value(it.key()));
    return messages.isEmpty();
}
