#pragma once

#include <QWidget>
#include <functional>

// A dashboard's hero: the banner at the top and a row of stat cards standing
// on its lower edge. The hero is `bannerHeight + overlap` high; the cards end
// `bottomGap` above its foot. When the banner's words reach lower at the
// width given (a sentence wrapped on a narrow window), the cards stay 12 px
// below them and the banner and the hero grow by as much.
class HeroArea : public QWidget {
public:
    struct Options {
        int bannerHeight = 198;
        int overlap = 90;
        int bottomGap = 16;
        // The cards' height; 0: their own.
        int rowHeight = 0;
        // Where the banner's words end at a width; none: the banner's height holds them.
        std::function<int(int width)> wordsBottom{};
    };

    HeroArea(QWidget* banner, QWidget* cards, Options options, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* _banner;
    QWidget* _cards;
    Options _options;
};
