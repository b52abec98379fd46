#pragma once

#include "staff/models/staff_form.h"

#include <QMap>
#include <QString>
#include <QWidget>

class FormField;
class PlainLabel;
class QComboBox;
class QProgressBar;
class StaffController;
class TextField;

// The fields of the staff forms (add dialog, add page, edit dialog) in each
// one's order, labels and sections. The checks run only on submit; each
// message stays under its field until the next submit.
class StaffFormFields : public QWidget {
    Q_OBJECT
public:
    StaffFormFields(StaffForm::Shell shell, bool wide, QWidget* parent = nullptr);

    StaffForm::Values values() const;
    // Fills the fields once (the edit dialog); a status outside the four shows
    // no choice and goes back unchanged.
    void setValues(const StaffForm::Values& values);
    // Runs this form's checks and shows the messages; true when all pass.
    bool validate();
    TextField* field(const QString& key) const { return _texts.value(key); }
    QComboBox* statusBox() const { return _status; }
    QComboBox* roleBox() const { return _role; }
    QProgressBar* rolesLoading() const { return _rolesLoading; }
    PlainLabel* roleDescription() const { return _description; }

Q_SIGNALS:
    void edited();

private:
    TextField* text(const QString& key, const QString& label, bool password = false);
    FormField* statusField();
    FormField* roleField(const QString& label);
    QWidget* pair(QWidget* a, QWidget* b);
    void syncRoles();

    StaffForm::Shell _shell;
    bool _wide;
    StaffController* _c;
    QMap<QString, TextField*> _texts;
    QMap<QString, FormField*> _choices;
    QComboBox* _status = nullptr;
    QComboBox* _role = nullptr;
    QProgressBar* _rolesLoading = nullptr;
    PlainLabel* _description = nullptr;
    std::optional<QString> _storedStatus = QStringLiteral("active");
    std::optional<qint64> _roleId;
};
