#pragma once

#include "maintenance/api/maintenance_attachment_uploader.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class MaintenanceController;
class QComboBox;
class QScrollArea;
class QVBoxLayout;

// The frame of the small dialogs of a request's actions drawer: a title, a
// column of fields, Cancel and the confirm button. A failed check shows its
// message in red under the fields and sends nothing. Otherwise the dialog's
// controller change runs with every control off; the controller reports its
// own outcome, and the dialog stays busy behind that message (an outside click
// or Esc is refused meanwhile). A change that fails leaves the values and shows
// the dialog's failure text.
class MaintenanceActionDialog : public FormDialog {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString confirm;
        QString failure;
        QString objectName;
    };
    MaintenanceActionDialog(const Texts& texts, MaintenanceController* controller, QString requestId,
                            const QWidget* context);

    const QString& requestId() const { return _requestId; }
    // The red text under the fields (empty when none is shown).
    QString errorText() const { return inlineError(); }

    // Shows the dialog; true when its change succeeded.
    static QCoro::Task<bool> open(MaintenanceActionDialog* dialog, QWidget* context);

protected:
    // `check` answers the message of a failed check (empty: it passes);
    // `change` calls the controller and answers its outcome.
    // `change` runs on the controller; a controller gone with its route answers false.
    void setAction(std::function<QString()> check, std::function<QCoro::Task<bool>(MaintenanceController&)> change);
    QComboBox* addChoice(const QString& name, const QString& label, const QList<QPair<QString, QString>>& options);
    // An optional text as sent: trimmed, empty when blank.
    static QString optionalText(const TextField* field);

    MaintenanceController* _controller;

private:
    QString _requestId;
    QString _failureText;
};

// "Add Documents": files from the platform picker, a description and one
// visibility for all of them.
class AddMaintenanceDocumentsDialog : public MaintenanceActionDialog {
    Q_OBJECT
public:
    AddMaintenanceDocumentsDialog(MaintenanceController* controller, QString requestId, const QWidget* context);

    static const QList<QPair<QString, QString>>& visibilityOptions();

    const QList<MaintenancePickedFile>& pickedFiles() const { return _files; }
    QCoro::Task<void> pickAttachments();
    void removeAttachment(int index);
    QComboBox* visibilityBox() const { return _visibility; }
    QScrollArea* fileList() const { return _list; }

private:
    void rebuildFiles();

    QList<MaintenancePickedFile> _files;
    QScrollArea* _list;
    QVBoxLayout* _rows;
    TextField* _description;
    QComboBox* _visibility;
    FormField* _visibilityField;
};

// "Add Watcher": a watcher type and an e-mail or a phone number (one at least).
class AddMaintenanceWatcherDialog : public MaintenanceActionDialog {
    Q_OBJECT
public:
    AddMaintenanceWatcherDialog(MaintenanceController* controller, QString requestId, const QWidget* context);

    static const QList<QPair<QString, QString>>& watcherTypes();
    // What "Add" sends now.
    QJsonObject watcherBody() const;

private:
    QComboBox* _type;
    TextField* _email;
    TextField* _phone;
};

// "Escalate Request": a level and optional notes.
class EscalateMaintenanceDialog : public MaintenanceActionDialog {
    Q_OBJECT
public:
    EscalateMaintenanceDialog(MaintenanceController* controller, QString requestId, const QWidget* context);

    static const QList<QPair<QString, QString>>& escalationLevels();

private:
    QComboBox* _level;
    TextField* _notes;
};

// "Override SLA": the hours, when given, must read as a whole number above 0.
class OverrideMaintenanceSlaDialog : public MaintenanceActionDialog {
    Q_OBJECT
public:
    OverrideMaintenanceSlaDialog(MaintenanceController* controller, QString requestId, const QWidget* context);

    // Blank: none; otherwise the hours, or none with `readable` false.
    static std::optional<qint64> readHours(const QString& text, bool* readable);

private:
    TextField* _hours;
    TextField* _notes;
};

// The cost decision: "Approve Cost" or "Reject/Flag Cost", fixed when it opens.
class MaintenanceCostApprovalDialog : public MaintenanceActionDialog {
    Q_OBJECT
public:
    MaintenanceCostApprovalDialog(MaintenanceController* controller, QString requestId, bool approve, const QWidget* context);

    bool approves() const { return _approve; }

private:
    bool _approve;
    TextField* _notes;
};

// Each opens its dialog on the page of `context` and completes once it has
// closed; an empty request id opens nothing.
namespace MaintenanceActionDialogs {
QCoro::Task<void> showAddDocumentDialog(QWidget* context, MaintenanceController* controller, QString requestId);
QCoro::Task<void> showAddWatcherDialog(QWidget* context, MaintenanceController* controller, QString requestId);
QCoro::Task<void> showEscalationDialog(QWidget* context, MaintenanceController* controller, QString requestId);
QCoro::Task<void> showSlaOverrideDialog(QWidget* context, MaintenanceController* controller, QString requestId);
QCoro::Task<void> showApprovalDialog(QWidget* context, MaintenanceController* controller, QString requestId, bool approve);
} // namespace MaintenanceActionDialogs
