#pragma once

#include "ui/forms/field_set.h"
#include "ui/forms/form_field.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyButton;
class PlainLabel;
class QBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The frame of a create or edit dialog: a title with a close button, a
// scrolling column of fields, Cancel and the submit button. It is a layer of
// the window framed by DialogUtils::adaptiveFormLayout (the whole window
// below the desktop width class, a centred box from it up).
//
// Submitting runs the rules of every field (messages under the fields), an
// optional check of the whole form, then awaits the submission. While it
// runs the submit button spins and refuses presses, Cancel and the close
// button are off (unless Options::leaveWhileBusy keeps them), and an outside
// click or Esc does nothing. Success closes
// the layer with ModalHost::Accepted; a failure keeps it open with all input,
// its text shown in the shared error dialog or inline above the buttons.
//
// It opens with focus on its first field; Enter in a single-line field
// submits, as the submit button does.
//
// A form declared by a FormSchema (setSchema) takes its fields, checks, body and
// unsaved-changes test from the schema; the form only places the fields.
//
// While it is open it follows the window across the width breakpoints: it
// turns from a box into the whole window (and back), rows of fields stack or
// stand side by side, the page bar and stacked buttons come and go, and the
// box keeps its share of the window on every resize.
class FormDialog : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
public:
    enum class FailureDisplay { ErrorDialog, Inline };
    struct Options {
        QString title{};
        QString submitLabel = QStringLiteral("Save");
        QString cancelLabel = QStringLiteral("Cancel");
        qreal maxWidth = 560;
        qreal minWidth = 280;
        FailureDisplay failureDisplay = FailureDisplay::ErrorDialog;
        QString errorTitle = QStringLiteral("Error");
        QString fallbackMessage = QStringLiteral("An unexpected error occurred.");
        // Not empty: an outside click or Esc asks before dropping changed input.
        QString discardMessage{};
        QString objectName = QStringLiteral("FormDialog");
        // The whole window only in the mobile width class: a tablet gets the box too.
        bool boxOnTablet = false;
        // A box on every window, never the whole window.
        bool alwaysBox = false;
        // The box keeps this much room to the window's sides together.
        qreal windowRoom = 32;
        // The box's corner radius (below 0: the theme's) and height limit (0: the window's).
        int boxRadius = -1;
        int maxHeight = 0;
        // A coloured band in the theme's primary colour behind the title, with
        // a round icon badge and a subtitle, and the buttons on a bar of their own.
        struct HeaderBand {
            bool shown = false;
            QString subtitle{};
            QString icon{};          // the badge's icon and its fallback
            QString fallbackIcon{};
        } band{};
        // Cancel and the close button ask the discard question too (when there are changes).
        bool askOnCancel = false;
        // False: a click outside does nothing.
        bool outsideClickCloses = true;
        // False: rows keep their fields side by side also on full-screen layouts.
        bool stackRowsWhenFullScreen = true;
        // Rows stack only on the mobile width class (a full-screen tablet keeps them side by side).
        bool stackRowsOnlyOnMobile = false;
        // Set: every way out (Cancel, the close button, Esc, an outside click)
        // asks this question first, changes or not; true leaves. Refused while busy.
        std::function<QCoro::Task<bool>()> confirmLeave{};
        // The usual such question under `title`: "Are you sure you want to
        // cancel? All entered information will be lost.", "Yes, Cancel" leaving
        // and "No, Continue" staying.
        static std::function<QCoro::Task<bool>()> cancelQuestion(QString title);
        // On full-screen layouts a page: a top bar with a back arrow before the
        // title, 16 px margins, and Cancel (outlined) and the submit button
        // sharing the bottom row.
        bool pageWhenFullScreen = false;
        // With pageWhenFullScreen: the page bar starts with a close button ("x") instead of the back arrow.
        bool pageCloseButton = false;
        // While a submission runs the fields are off too, not only the buttons.
        bool lockFieldsWhileBusy = false;
        // The ways out that stay usable while a submission runs. Leaving then
        // drops only the dialog: the submission runs on, and its outcome still
        // reaches whatever it calls (a controller and its lists).
        enum class LeaveWhileBusy { None, CloseButton, CancelAndClose };
        LeaveWhileBusy leaveWhileBusy = LeaveWhileBusy::None;
        // Above 0: the box is this share of the window's width wide (within
        // min and max width) instead of the window less windowRoom.
        qreal widthShare = 0;
        // Above 0: the box is this share of the window's height tall (within maxHeight).
        qreal heightShare = 0;
        // A divider under the header and one over the buttons, in the box.
        bool dividers = false;
        // The barrier's colour (none: the layer's default).
        std::optional<QColor> barrierColor{};
        // The title's colour in the box (none: the text colour).
        std::optional<QColor> titleColor{};
        // On the mobile width class: a bar in the primary colour with this
        // title in white (empty: the plain header with the title).
        bool mobileBar = false;
        QString mobileTitle{};
        // On the mobile width class: no Cancel (the close or back arrow leaves).
        bool cancelWhenMobile = true;
        // Above 0: on the mobile width class the buttons go into the body,
        // full width and this tall, and scroll with the fields.
        int stackButtonsWhenMobile = 0;
        // Alt+Left leaves as Cancel does (the window's back request).
        bool backKeyLeaves = false;
        // False: a successful submission leaves the dialog open (a form that
        // goes back to a summary of its own).
        bool closeWhenSubmitted = true;
    };
    // Raises (an AppException or any failure) when the submission failed.
    using Submit = std::function<QCoro::Task<void>()>;
    // Answers false when it failed and has reported the failure itself
    // (a controller that shows its own error dialog).
    using ReportedSubmit = std::function<QCoro::Task<bool>()>;

    // `context` is any widget of the window the dialog will show in.
    FormDialog(const Options& options, const QWidget* context);

    // The column the fields go into (in order, 12 px apart).
    QVBoxLayout* body() const { return _body; }
    template <class Field>
    Field* add(Field* field)
    {
        addField(field);
        return field;
    }
    // Several fields side by side, sharing the width (stacked on full-screen layouts).
    void addRow(const QList<FormField*>& fields);
    TextField* addText(const QString& name, const QString& label, const TextField::Options& options = {});
    AmountField* addAmount(const QString& name, const QString& label, const FormRules::AmountRules& rules,
                           const TextField::Options& options = {});
    QList<FormField*> fields() const { return _fields; }
    // Full-screen layouts only: Submit above Cancel, full width and `height`
    // tall, go into the body here and the button row under it goes (and comes
    // back when the window widens into the box). False while it is a box.
    bool stackButtonsInBody(int height = 48);

    // The form's fields from a schema (made, not placed; see place and placeRow).
    FieldSet* setSchema(FormSchema::Schema schema);
    FieldSet* fieldSet() const { return _fieldSet; }
    // Puts the schema field of `key` next in the body; returns it.
    FormField* place(const QString& key);
    // Schema fields side by side (stacked on full-screen layouts).
    void placeRow(const QStringList& keys);
    // The schema's body of what the fields hold now.
    QJsonObject requestBody() const;
    // The submission gets the schema's body; false when it failed and said so itself.
    void setBodySubmit(std::function<QCoro::Task<bool>(QJsonObject)> submit);
    // A widget before the title in the box (an avatar).
    void setTitleBadge(QWidget* badge);
    // A control in the header, before the close button.
    void addHeaderWidget(QWidget* widget);
    // Hides or shows the row of Cancel and the submit button.
    void setButtonsShown(bool shown);

    void setSubmit(Submit submit);
    void setReportedSubmit(ReportedSubmit submit);
    // Runs after the field rules pass and before the submission; false stops
    // it (the check shows its own message: a snack bar, an error dialog ...).
    void setFormCheck(std::function<bool()> check) { _formCheck = std::move(check); }

    // The close, Cancel and Esc path: asks first when askOnCancel and there are changes.
    void cancel();
    // The same, awaitable: done once the question (if any) is answered.
    QCoro::Task<void> cancelAsked();
    // The close button's press: cancel(), also while busy when the options keep it usable.
    void closePressed();
    // A running submission that succeeded closes the dialog now (Accepted),
    // before whatever it shows next (its success dialog); the submission's own
    // end then changes nothing more.
    void closeSubmitted();
    // Runs every field's rules; true when all pass.
    bool validate();
    bool isBusy() const { return _busy; }
    // Some field differs from what it held when the dialog opened, or the
    // change check (for input that is not a FormField) says so.
    bool hasChanges() const;
    void setChangeCheck(std::function<bool()> changed) { _changeCheck = std::move(changed); }
    bool isFullScreen() const { return _fullScreen; }
    // Shown as a page (pageWhenFullScreen on a full-screen layout).
    bool isPage() const { return _page; }
    QString inlineError() const;
    // The red text above the buttons (a form check's message); empty hides it.
    void showInlineError(const QString& text);

    BusyButton* submitButton() const { return _submit; }
    QPushButton* cancelButton() const { return _cancel; }
    QToolButton* closeButton() const { return _close; }

    // Shows the dialog as a layer of the window of `context`; completes with
    // ModalHost::Accepted after a successful submission, Rejected for Cancel
    // or the close button, Dismissed for an outside click or Esc.
    static QCoro::Task<int> open(FormDialog* dialog, QWidget* context);

public Q_SLOTS:
    // The submit button's press; ignored while a submission runs.
    void submit();

Q_SIGNALS:
    void busyChanged(bool busy);
    // The window crossed a breakpoint and the frame was laid out anew.
    void layoutChanged();
    // The submission succeeded; the layer is closing.
    void submitted();
    // The submission failed; `message` is what was shown (empty when the
    // submission reported it itself).
    void failed(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addField(FormField* field);
    QWidget* metrics() const;
    bool fullScreenNow() const;
    bool rowsStacked() const;
    // Lays the frame out for the window's width class now.
    void applyLayout();
    void fitBox();
    void placeButtons();
    void setBusy(bool busy);
    void finishWith(int result);
    // Cancel (or the close button, when `close`) may be used now.
    bool mayLeave(bool close) const;
    void leave(bool byClose);
    QCoro::Task<void> leaving(bool byClose);
    QCoro::Task<void> run();

    Options _options;
    QPointer<QWidget> _window;
    bool _fullScreen = false;
    bool _mobile = false;
    bool _page = false;
    bool _laidOut = false;
    int _stackHeight = 0;
    bool _buttonsShown = true;
    bool _busy = false;
    bool _asking = false;
    bool _left = false; // closed while a submission ran
    QVBoxLayout* _body;
    QWidget* _content = nullptr;
    PlainLabel* _inlineError;
    QWidget* _footer = nullptr;
    QWidget* _header = nullptr;
    QWidget* _pageBar = nullptr;
    QWidget* _mobileBar = nullptr;
    PlainLabel* _title = nullptr;
    PlainLabel* _pageTitle = nullptr;
    QWidget* _topDivider = nullptr;
    QWidget* _bottomDivider = nullptr;
    QWidget* _buttonStack = nullptr;
    BusyButton* _submit;
    QPushButton* _cancel;
    QToolButton* _close;     // the one in use now
    QToolButton* _boxClose;  // the header's (or the band's)
    QToolButton* _back = nullptr;
    QToolButton* _barClose = nullptr;
    QList<QPointer<QBoxLayout>> _rows;
    FieldSet* _fieldSet = nullptr;
    QList<FormField*> _fields;
    ReportedSubmit _run;
    std::function<bool()> _formCheck;
    std::function<bool()> _changeCheck;
};
