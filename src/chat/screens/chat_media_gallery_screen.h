#pragma once

#include <QPointer>
#include <QWidget>

class ChatController;
class DotSpinner;
class PaintedImages;
class PlainLabel;
class QListView;
class LoadStates;
class WidthFollower;

// Every attachment of the open conversation as a grid (columns by the
// body's width), the next page of 15 once scrolled within one row of the
// end; a cell (click or Enter) opens its preview. The rows are the
// controller's; the first display loads a first page when there is none.
class ChatMediaGalleryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatMediaGalleryScreen(ChatController& chat, QWidget* parent = nullptr);

    QListView* grid() const { return _grid; }
    int columns() const { return _columns; }
    // "spinner", "grid" or "empty".
    QString bodyState() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void layoutGrid();
    void openPreview(int row);

    QPointer<ChatController> _chat;
    PlainLabel* _subtitle = nullptr;
    LoadStates* _body = nullptr;
    QListView* _grid = nullptr;
    DotSpinner* _more = nullptr;
    PaintedImages* _pictures = nullptr;
    WidthFollower* _width = nullptr;
    int _columns = 3;
    bool _shown = false;
};
