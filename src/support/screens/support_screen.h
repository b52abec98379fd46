#pragma once

#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class SupportController;

// The user's tickets as list-kit rows, one column per part of a ticket card.
// The status and priority columns carry their colour name ("blue", "orange",
// "green", "red", "grey") under ColumnModelBase::ValueRole.
namespace SupportTickets {
enum Column { Number, Status, Subject, Description, Department, Priority, Date };
using Model = ColumnTableModel<QJsonObject>;
Model* makeModel(QObject* parent);
}

// The help desk: support contacts, the user's own tickets and "Report an Issue".
class SupportScreen : public QWidget {
    Q_OBJECT
public:
    explicit SupportScreen(QWidget* parent = nullptr);
    ~SupportScreen() override;

    // The report dialog (made once; what was typed survives closing it). It
    // shows as a layer of the window that an outside click or Esc closes.
    QWidget* reportDialog() const { return _dialog; }
    void showReportIssueDialog();
    // Validates and submits; true when the ticket was created.
    QCoro::Task<bool> submitTicket();

    static QString statusColor(const QString& status);
    static QString priorityColor(const QString& priority);
    // "MMM d, y • h:mm a" of an ISO-8601 time, as sent (no conversion); empty when unreadable.
    static QString ticketDate(const QString& createdAt);
    static QString validateSubject(const QString& text);
    static QString validateDescription(const QString& text);

private:
    void rebuild();
    void buildDialog();
    bool validateForm();
    void closeReportDialog(int result);

    SupportController* _controller;
    // The tickets' rows, kept across rebuilds of the body.
    ColumnTableModel<QJsonObject>* _tickets;
    QVBoxLayout* _body;
    QPointer<QWidget> _dialog;
    QComboBox* _department = nullptr;
    QLabel* _departmentLabel = nullptr;
    QComboBox* _priority = nullptr;
    QLineEdit* _subject = nullptr;
    QPlainTextEdit* _description = nullptr;
    QLabel* _subjectError = nullptr;
    QLabel* _descriptionError = nullptr;
    BusyButton* _submit = nullptr;
};
