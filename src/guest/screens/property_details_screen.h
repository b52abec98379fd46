#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class GuestListingsController;
class QScrollArea;
class QLabel;
class CardGrid;

// One vacant listing in full: the header picture collapsing into a pinned
// bar, the summary chips and description, and a card per unit with its heart
// and a viewer of its details and public files. It shows what the listing
// record holds and sends no request.
class GuestPropertyDetailsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 300;
    static constexpr int kPinnedHeight = 56;

    // `listing` when given (non-empty), else the controller's listing whose
    // `id` (else `property.id`) is `listingId`, else an empty page.
    GuestPropertyDetailsScreen(const QVariantMap& listing, const QString& listingId, QWidget* parent = nullptr);

    const QVariantMap& safeListing() const { return _listing; }
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    QList<QVariantMap> units() const { return _units; }
    // The back button's action (by default the route "/guest/listings").
    void setBackAction(std::function<void()> back) { _back = std::move(back); }

    // The unit's liked key: `id` as text, else `code`, else `label`; empty for none.
    static QString unitKey(const QVariantMap& unit);
    QString _getUnitImage(const QVariantMap& unit) const;
    QList<QVariantMap> _getFilesForUnit(const QVariantMap& unit) const;
    // A file's kind holds "image" (same case).
    static bool isPicture(const QVariantMap& file);
    // Opens the viewer at the unit of this position.
    void _showUnitViewer(int index);

private:
    QWidget* buildUnitCard(const QVariantMap& unit, int index, int width);
    void layoutHeader();

    QPointer<GuestListingsController> _controller;
    QVariantMap _listing;
    QVariantMap _property;
    QList<QVariantMap> _units;
    QString _title;
    QString _subtitle;
    std::function<void()> _back;
    QScrollArea* _scroll = nullptr;
    QWidget* _header = nullptr;
    QLabel* _headerTitle = nullptr;
    CardGrid* _unitGrid = nullptr;
};
