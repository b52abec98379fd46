#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class MaintenanceController;
class QComboBox;
class QSlider;
class QVBoxLayout;
class QWidget;

namespace agent {
class RequestPickers;
}

// Changes one maintenance request: title, description, priority, status,
// property and unit, both costs, the vendor with its assignment status (and,
// once that is completed, a rating of the work) and notes. Closing drops the
// changes without a question.
//
// The request's own property and unit stay chosen even when the pick-lists
// lack them; the start-up look-up only fills in what the agent has not chosen.
// The vendor amounts go only for a cost field the agent changed here, and a
// request with a vendor offers no "No vendor" (there is no unassigning).
class EditMaintenanceRequestDialog : public FormDialog {
    Q_OBJECT
public:
    EditMaintenanceRequestDialog(Maintenance request, MaintenanceController* controller, const QWidget* context);

    // Opens the dialog over `context`; true after a successful save.
    static QCoro::Task<bool> open(QWidget* context, MaintenanceController* controller, Maintenance request);

    // The body as it would be sent now.
    QJsonObject requestBody() const;
    const Maintenance& request() const { return _request; }
    agent::RequestPickers* pickers() const { return _pickers; }
    QComboBox* priorityBox() const { return _priority; }
    QComboBox* statusBox() const { return _status; }
    QComboBox* assignmentBox() const { return _assignment; }
    QSlider* ratingSlider() const { return _slider; }
    QWidget* ratingSection() const { return _ratingSection; }
    std::optional<double> vendorRating() const { return _vendorRating; }
    // The property and unit look-up after the first frame has finished (or stopped).
    bool startUpDone() const { return _startUpDone; }

    // Pre-filled texts and choices, read from the request.
    static QString costText(const std::optional<Money>& amount);
    static QString normalisedPriority(const std::optional<QString>& priority);
    static QString normalisedStatus(const std::optional<QString>& status);
    static QString normalisedAssignmentStatus(const std::optional<QString>& status);

Q_SIGNALS:
    void startUpFinished();

private:
    QCoro::Task<bool> _submit();
    QCoro::Task<void> matchPlace();
    void setVendorRating(std::optional<double> rating);
    void syncRatingSection();
    void syncSave();

    Maintenance _request;
    MaintenanceController* _controller;
    agent::RequestPickers* _pickers;
    TextField* _title;
    TextField* _description;
    TextField* _costEstimate;
    TextField* _actualCost;
    TextField* _notes;
    QComboBox* _priority;
    QComboBox* _status;
    QComboBox* _assignment;
    QWidget* _ratingSection;
    QVBoxLayout* _starsBox;
    QWidget* _stars = nullptr;
    QSlider* _slider;
    std::optional<double> _vendorRating;
    std::optional<Money> _startEstimate;
    std::optional<Money> _startActual;
    bool _startUpDone = false;
};
