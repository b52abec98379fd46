#pragma once

#include <QPushButton>
#include <QVariantMap>
#include <optional>

class PropertyController;

// The read-only landlord field of the property screens: the chosen
// landlord's name from the controller's full landlord list, else the host's
// placeholder. A click, Enter or Space opens "Select Landlord", a search over
// the agency's landlords whose results stay in the dialog.
class LandlordPickerField : public QPushButton {
    Q_OBJECT
public:
    enum class Host { createDialog, createPage, editDialog, desktopList };

    LandlordPickerField(Host host, PropertyController* controller, QWidget* parent = nullptr);

    std::optional<qint64> landlordId() const { return _id; }
    void setLandlordId(std::optional<qint64> id);
    // Create forms: their own first landlord load has finished.
    void setLandlordsLoaded(bool loaded);
    // The create forms' state when the agency has no landlords: no choice possible.
    bool isNoLandlordState() const;
    // The error line under the field in the no-landlord state; empty otherwise.
    QString noLandlordMessage() const;
    QString placeholder() const;
    // Opens the search dialog (what a click does); completes when it closed.
    QCoro::Task<void> pick();

Q_SIGNALS:
    // The user chose a landlord, or "All Landlords" (none).
    void picked(std::optional<qint64> id);
    // The no-landlord state may have changed (its error line follows it).
    void synced();

private:
    void sync();

    Host _host;
    PropertyController* _controller;
    std::optional<qint64> _id;
    bool _loaded = false;
    bool _picking = false;
};
