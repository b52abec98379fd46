#pragma once

#include "landlords/models/landlord_form.h"

#include <QMap>
#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class TextField;
class FormField;
struct LandlordOption;

// The fields of the landlord forms (add dialog, add page, edit dialog) in
// each one's order and labels. Checks run only on submit; each message stays
// under its field until the next submit.
class LandlordFormFields : public QWidget {
    Q_OBJECT
public:
    enum class Kind { AddDialog, AddPage, Edit };
    // `sideBySide`: paired fields share a row.
    LandlordFormFields(Kind kind, bool sideBySide, QWidget* parent = nullptr);

    LandlordForm::Values values() const;
    // Fills the fields once (the edit dialog); a stored choice that is not
    // offered shows no selection and goes back unchanged.
    void setValues(const LandlordForm::Values& values);
    // Runs the checks of this form and shows the messages; true when all pass.
    bool validate();
    TextField* field(const QString& key) const { return _texts.value(key); }
    QComboBox* statusBox() const { return _status; }
    QComboBox* modeBox() const { return _mode; }
    LandlordForm::Presentation presentation() const;

private:
    TextField* text(const QString& key, const QString& label, const QString& hint, int lines = 1,
                    bool password = false, const QString& note = {});
    FormField* choice(const QString& key, const QString& label, QComboBox** box, const QList<LandlordOption>& options);

    Kind _kind;
    QMap<QString, TextField*> _texts;
    QMap<QString, FormField*> _choices;
    QComboBox* _status = nullptr;
    QComboBox* _mode = nullptr;
    QString _storedStatus = QStringLiteral("active");
    QString _storedMode = QStringLiteral("phone");
};
