#pragma once

#include <QColor>
#include <QMargins>
#include <QStackedWidget>
#include <QString>
#include <optional>

// A body that shows one of three things: a centred spinner while it loads,
// its empty panel, or its content.
class LoadStates : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Loading, Empty, Content };

    // A panel of an optional icon over a title and an optional wrapped line.
    struct Empty {
        QString icon{};
        QString fallbackIcon = QStringLiteral("info-circle");
        int iconSize = 56;
        std::optional<QColor> iconColour{}; // grey 400 when unset
        QString title{};
        qreal titleSize = 16;
        int titleWeight = 600;
        std::optional<QColor> titleColour{}; // the theme's text colour when unset
        bool wrapTitle = false;
        QString line{};
        qreal lineSize = 13;
        // The panel's, the title's and the line's object names.
        QString name{}, titleName{}, lineName{};
        // Stretches above and below keep it in the middle of its room.
        bool centred = true;
        std::optional<QMargins> margins{}; // the layout's own when unset
        int spacing = -1;
    };

    static QWidget* emptyPanel(const Empty& empty);
    // A dot spinner of `size` centred in a row of its own (the spinner named `objectName`).
    static QWidget* centredSpinner(int size, const QString& objectName = {}, const std::optional<QColor>& colour = {});

    LoadStates(QWidget* content, const Empty& empty, int spinnerSize = 28, const QString& spinnerName = {},
               QWidget* parent = nullptr);
    void setState(State state);
    State state() const;
    QWidget* emptyWidget() const { return widget(1); }
};
