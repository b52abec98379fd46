#pragma once

#include "foundation/registry.h"

#include <QList>
#include <QWidget>

class BroadcastController;
class BroadcastRecipientPickers;
class BusyButton;
class ElidedLabel;
class PlainLabel;
class QBoxLayout;
class QFrame;
class QGridLayout;
class QPlainTextEdit;
class QPushButton;
class WidthFollower;

// The agent's broadcast composer. Everything it shows comes from the
// registered BroadcastController (registered here when none is), so leaving
// and coming back keeps the channels, recipients and unsent text.
class BroadcastScreen : public QWidget {
    Q_OBJECT
public:
    explicit BroadcastScreen(QWidget* parent = nullptr);

    // The width the cards share: side by side from 820.
    int contentWidth() const;
    bool cardsSideBySide() const { return _sideBySide; }

    QPlainTextEdit* messageField() const { return _message; }
    BroadcastRecipientPickers* pickers() const { return _pickers; }
    BusyButton* sendButton() const { return _send; }

private:
    void relayout();
    void syncChannels();
    void syncReview();
    void syncMessage();
    void onMessageEdited(int position, int removed, int added);
    QWidget* sectionCard(const QString& icon, const QString& title, const QString& name, QWidget* content);
    QWidget* buildChannelTiles();
    QWidget* buildReview();

    Held<BroadcastController> _c;
    WidthFollower* _follower = nullptr;
    QWidget* _header = nullptr;
    QWidget* _column = nullptr;
    QBoxLayout* _cards = nullptr;
    QBoxLayout* _outerRow = nullptr;
    QGridLayout* _tilesGrid = nullptr;
    QList<QPushButton*> _tiles;
    BroadcastRecipientPickers* _pickers = nullptr;
    QPlainTextEdit* _message = nullptr;
    PlainLabel* _counter = nullptr;
    PlainLabel* _messageError = nullptr;
    QFrame* _recipientChip = nullptr;
    QFrame* _channelChip = nullptr;
    PlainLabel* _recipientValue = nullptr;
    PlainLabel* _channelValue = nullptr;
    QFrame* _previewBox = nullptr;
    ElidedLabel* _preview = nullptr;
    BusyButton* _send = nullptr;
    QBoxLayout* _sendRow = nullptr;
    QString _lastText;
    bool _sideBySide = false;
    bool _applying = false;
};
