#pragma once

#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <functional>

// A range pill: a teal button naming the current choice. With options and a
// choice action it opens a menu of the options ("rangeMenu"); otherwise it is
// a plain label. The dashboards' filters are such pills.
class DashboardPill : public QPushButton {
    Q_OBJECT
public:
    // Options as (value, label) pairs, in menu order.
    DashboardPill(const QString& label, QList<QPair<QString, QString>> options = {},
                  std::function<void(const QString&)> choose = {}, QWidget* parent = nullptr);
    // Any list of records with `value` and `label` texts.
    template <class Option>
    DashboardPill(const QString& label, const QList<Option>& options, std::function<void(const QString&)> choose = {},
                  QWidget* parent = nullptr)
        : DashboardPill(label, pairsOf(options), std::move(choose), parent)
    {
    }
    bool hasMenu() const { return !_options.isEmpty() && bool(_choose); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    template <class Option>
    static QList<QPair<QString, QString>> pairsOf(const QList<Option>& options)
    {
        QList<QPair<QString, QString>> out;
        for (const Option& o : options)
            out.append({o.value, o.label});
        return out;
    }

    QList<QPair<QString, QString>> _options;
    std::function<void(const QString&)> _choose;
};
