#pragma once

#include "ui/forms/field_set.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyButton;
class FormField;
class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class WidthFollower;

// The frame of a full-page create form (a route of its own): a title row
// with a close button, the fields in a column at most `maxWidth` wide (in a
// card on wide windows when asked), and a row of two equal buttons, Cancel
// and the submit button.
//
// The submit, busy and failure rules are FormDialog's: the checks run on
// submit (messages under the fields) and nothing is sent while one fails;
// while the submission runs the submit button spins and refuses presses and
// the ways out do nothing; a failure keeps the page with all its input
// (shown in the shared error dialog unless the submission reported it);
// success goes to `leaveTo`. Every way out (close, Cancel, the window's back
// request) asks first: `confirmLeave` always, else the discard question when
// something was entered.
//
// The page follows the window across the width breakpoints: rows of fields
// stand side by side on wide windows and stack below, and the card comes and
// goes, keeping every value.
class FormPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
public:
    struct Options {
        QString objectName = QStringLiteral("FormPage");
        QString title{};
        // The title on wide windows, when it differs (empty: `title`).
        QString wideTitle{};
        std::optional<QColor> wideTitleColor{};
        QString submitLabel = QStringLiteral("Save");
        QString cancelLabel = QStringLiteral("Cancel");
        // Where the page goes after a create and after leaving.
        QString leaveTo{};
        qreal maxWidth = 800;
        // Wide windows: the form sits in a card on the page, its title row inside.
        bool cardWhenWide = false;
        // Wide: side by side rows (the tablet too when set).
        bool rowsSideBySideOnTablet = false;
        // Asked before leaving with typed input (empty: leaves without asking).
        QString discardMessage{};
        // Set: every way out asks this question first, input or not; true leaves.
        std::function<QCoro::Task<bool>()> confirmLeave{};
        // False: only the change check tells whether something was entered
        // (a form with a test of its own), not the fields' own comparison.
        bool fieldsTellChanges = true;
        // While the submission runs the whole body is a progress indicator.
        bool progressWhileBusy = false;
        QString progressName = QStringLiteral("formProgress");
        QString errorTitle = QStringLiteral("Error");
        QString fallbackMessage = QStringLiteral("An unexpected error occurred.");
    };
    using Submit = std::function<QCoro::Task<void>()>;
    using ReportedSubmit = std::function<QCoro::Task<bool>()>;

    explicit FormPage(const Options& options, QWidget* parent = nullptr);

    // The column the fields go into (16 px apart).
    QVBoxLayout* body() const { return _body; }
    void addField(FormField* field);
    void addRow(const QList<FormField*>& fields);
    void addHeading(const QString& text, const QString& objectName = QStringLiteral("sectionHeading"));
    FieldSet* setSchema(FormSchema::Schema schema);
    FieldSet* fieldSet() const { return _fieldSet; }
    FormField* place(const QString& key);
    void placeRow(const QStringList& keys);
    QJsonObject requestBody() const;

    void setSubmit(Submit submit);
    void setReportedSubmit(ReportedSubmit submit);
    void setBodySubmit(std::function<QCoro::Task<bool>(QJsonObject)> submit);
    // Runs after the field checks pass; false stops the submission.
    void setFormCheck(std::function<bool()> check) { _formCheck = std::move(check); }
    // Input that is not a FormField (a picker of its own).
    void setChangeCheck(std::function<bool()> changed) { _changeCheck = std::move(changed); }

    bool isBusy() const { return _busy; }
    bool isWide() const;
    bool validate();
    bool hasChanges() const;
    // The body gives way to the progress indicator (a list the page waits for), keeping the input.
    void setWaiting(bool waiting);
    bool showsProgress() const;

    // The submit button's press, awaitable; ignored while busy.
    QCoro::Task<void> submitNow();
    // Every way out; true when the page left.
    QCoro::Task<bool> leave();

    BusyButton* submitButton() const { return _submit; }
    QPushButton* cancelButton() const { return _cancel; }
    QToolButton* closeButton() const { return _close; }
    QStackedWidget* stack() const { return _stack; }

public Q_SLOTS:
    void submit();

Q_SIGNALS:
    void busyChanged(bool busy);
    void submitted();
    void failed(const QString& message);
    void layoutChanged();

protected:
    // Enter in a one-line field submits, as the submit button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setBusy(bool busy);
    void applyLayout();
    void syncProgress();
    void goAway();

    Options _options;
    WidthFollower* _follower;
    bool _busy = false;
    bool _waiting = false;
    bool _asking = false;
    bool _wideLaidOut = false;
    QWidget* _topBar;
    QWidget* _cardHeader;
    QWidget* _card = nullptr;
    QWidget* _plain;
    QWidget* _column;
    QBoxLayout* _centre;
    QVBoxLayout* _body;
    QStackedWidget* _stack;
    BusyButton* _submit;
    QPushButton* _cancel;
    QToolButton* _close;
    QToolButton* _cardClose;
    QWidget* _title;
    QWidget* _cardTitle;
    QList<QPointer<QBoxLayout>> _rows;
    QList<FormField*> _fields;
    FieldSet* _fieldSet = nullptr;
    ReportedSubmit _run;
    std::function<bool()> _formCheck;
    std::function<bool()> _changeCheck;
};
