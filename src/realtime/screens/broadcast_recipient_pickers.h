#pragma once

#include "foundation/registry.h"
#include "ui/forms/searchable_pick_list.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BroadcastController;
class QComboBox;
class QVBoxLayout;
class PickField;

// Who receives a broadcast: the target drop-down and, below it, the property
// field or the role drop-down and the person field. The search dialogs show
// the controller's pick-lists as they change and load them again after a
// pause in typing.
class BroadcastRecipientPickers : public QWidget {
    Q_OBJECT
public:
    explicit BroadcastRecipientPickers(Held<BroadcastController> controller, QWidget* parent = nullptr);

    QComboBox* targetBox() const { return _target; }
    QComboBox* roleBox() const { return _role; }
    PickField* propertyField() const { return _property; }
    PickField* userField() const { return _user; }

    // The search dialogs (at once after a target or role choice, or a click).
    QCoro::Task<void> pickProperty();
    QCoro::Task<void> pickUser();

    // The texts the person dialog takes from the role: title, then hint.
    static QPair<QString, QString> userDialogTexts(const QString& role);

private:
    void rebuild();
    void sync();

    Held<BroadcastController> _c;
    QComboBox* _target;
    QVBoxLayout* _below;
    QWidget* _belowBox = nullptr;
    QComboBox* _role = nullptr;
    PickField* _property = nullptr;
    PickField* _user = nullptr;
    QString _builtFor;
    // The search dialog on show, while it is not closing.
    bool isPicking() const;
    QPointer<QWidget> _open;
};
