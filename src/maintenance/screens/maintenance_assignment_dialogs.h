#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/forms/form_dialog.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class MaintenanceController;
class PlainLabel;
class QComboBox;
class QPushButton;
class QSlider;
class QStackedWidget;
class RatingStars;
class TextField;

// Assigns (or replaces) the vendor of one request, with an optional quote and
// notes. The vendor pick follows the controller's active-vendor pick-list and
// its loading flag; "Assign" is on only once a vendor is chosen. A quote that
// is not a plain amount of 0 or more is refused here instead of being dropped.
class AssignVendorDialog : public FormDialog {
    Q_OBJECT
public:
    AssignVendorDialog(MaintenanceController* controller, const Maintenance& request, const QWidget* context);

    std::optional<qint64> chosenVendor() const { return _chosen; }
    QComboBox* vendorBox() const { return _vendorBox; }
    TextField* quoteField() const { return _quote; }
    TextField* notesField() const { return _notes; }
    // Which of the pick's three faces shows: "loading", "empty" or "list".
    QString pickState() const;

    // The quote as sent: none for a blank text; false when the text is not a plain amount of 0 or more.
    static bool readQuote(const QString& text, std::optional<Money>* quote);

private:
    void syncPick();
    void syncSubmit();
    QCoro::Task<bool> assign();

    QPointer<MaintenanceController> _c;
    QString _requestId;
    std::optional<qint64> _chosen;
    QStackedWidget* _pick;
    QComboBox* _vendorBox;
    TextField* _quote;
    TextField* _notes;
};

// Rates the vendor's work on one request. The rating starts at 3 each time the
// dialog opens; the dialog stays open (and busy) while the rating is sent,
// closes once it was accepted and keeps the chosen value when it was refused.
// The request page moves in half steps with stars of 30 and a "3.5" label; the
// vendor page in whole steps with the value beside bigger stars.
class JobRatingDialog : public FormDialog {
    Q_OBJECT
public:
    struct Style {
        bool halfSteps = true;
        double starSize = 30;
        bool starsShowValue = false;
        QString objectName = QStringLiteral("JobRatingDialog");
    };
    static Style requestPageStyle();
    static Style vendorPageStyle();

    JobRatingDialog(MaintenanceController* controller, qint64 vendorId, qint64 requestId, const Style& style,
                    const QWidget* context);

    double rating() const { return _rating; }
    QSlider* slider() const { return _slider; }
    RatingStars* stars() const { return _stars; }
    QString valueLabelText() const;

private:
    void setRating(double rating);
    QCoro::Task<bool> submitRating();

    QPointer<MaintenanceController> _c;
    qint64 _vendorId;
    qint64 _requestId;
    Style _style;
    double _rating = 3.0;
    QSlider* _slider;
    RatingStars* _stars;
    PlainLabel* _valueLabel;
};

namespace MaintenanceAssignmentDialogs {
// Waits for the active-vendor pick-list (fetched only when empty), then opens
// "Assign Vendor" for `request`; true when a vendor was assigned. Nothing opens
// for a request without an id.
QCoro::Task<bool> showAssignVendorDialog(QWidget* context, MaintenanceController* c, const Maintenance& request);
// The job rating of `request` on the request page; true when a rating was
// accepted. Nothing opens without a request id or an assigned vendor.
QCoro::Task<bool> showRatingDialog(QWidget* context, MaintenanceController* c, const Maintenance& request);
// The request page's rate button: offered for a request with a vendor whose
// status is exactly "completed" or "closed"; "Rate Maintenance Job", or
// "Change Rating" once the job has a rating. None otherwise.
QPushButton* rateJobButton(QWidget* page, MaintenanceController* c, const Maintenance& request);
} // namespace MaintenanceAssignmentDialogs
