#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class GuestListingsController;
class ModernFavoriteButton;
class QLabel;
class QPushButton;

// One vacant listing as a card of the guest grids: picture, heart, type and
// liked-units badge, name, place, starting rent, vacancies, agent and "View
// Details". Only the heart and the button act; the card is a Tab stop whose
// action is "View Details" (Enter or Space).
class GuestListingCard : public QWidget {
    Q_OBJECT
public:
    GuestListingCard(const QVariantMap& listing, int width, QWidget* parent = nullptr);

    const QVariantMap& listing() const { return _listing; }
    // The picture's address by the card's rule (empty: the placeholder).
    static QString imageUrlOf(const QVariantMap& listing);
    // "1 Unit Liked", "3 Units Liked"; empty for none.
    static QString likedUnitsText(int count);
    // The identifier of the details route: `id`, else `property.id`, else empty.
    static QString routeIdOf(const QVariantMap& listing);
    // Opens the listing's details page (by route, or as a layer without one).
    static void openDetails(const QVariantMap& listing, QWidget* context);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();

    QVariantMap _listing;
    QPointer<GuestListingsController> _controller;
    ModernFavoriteButton* _heart = nullptr;
    QWidget* _badge = nullptr;
    QLabel* _badgeText = nullptr;
};
