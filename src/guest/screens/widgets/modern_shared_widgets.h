#pragma once

#include "ui/widgets/cached_image_widget.h"

#include <QAbstractButton>

class QVariantAnimation;

// The round heart toggle of the guest cards: it shows the flag it is given
// and animates; a tap only runs the caller's action (clicked).
class ModernFavoriteButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool liked READ isLiked WRITE setLiked)
public:
    static constexpr int kDisc = 40;
    explicit ModernFavoriteButton(bool liked, QWidget* parent = nullptr);

    bool isLiked() const { return _liked; }
    // Pops only on a change from not liked to liked.
    void setLiked(bool liked);
    // A pop is running (tests).
    bool isPopping() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void describe();
    bool _liked;
    qreal _hover = 1.0;
    qreal _pop = 1.0;
    qreal _fade = 1.0; // share of the current heart in the cross-fade
    QVariantAnimation* _hoverAnim;
    QVariantAnimation* _popAnim;
    QVariantAnimation* _fadeAnim;
};

// The picture frame of the guest pages: the whole picture over its own
// blurred, darkened enlargement; the shimmer while it loads, the
// broken-picture tile when it fails, the house without an address.
class ModernNetworkImage : public CachedImageWidget {
    Q_OBJECT
public:
    explicit ModernNetworkImage(const QString& imageUrl, std::optional<int> width = std::nullopt,
                                std::optional<int> height = std::nullopt, QWidget* parent = nullptr);
};
