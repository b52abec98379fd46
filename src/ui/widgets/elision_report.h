#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every text the kit cuts short as it draws it (a table cell, a chip, a
// column heading, a label) goes through here, so a test can see what a user
// reads with an ellipsis. Nothing listens in use; a painter that elides asks
// `listening()` first, so the measuring costs nothing then.
namespace ElisionReport {

enum class Kind { Cell, Chip, Heading, Label };

struct Cut {
    const QWidget* widget = nullptr; // the table (not its viewport) or the label
    Kind kind = Kind::Cell;
    QString text{};                  // the whole text
    int row = -1;                    // the cell's row and column; -1 for a label
    int column = -1;
    int room = 0;                    // the width the text was given
    int wanted = 0;                  // the width the whole text needs
};

using Listener = std::function<void(const Cut&)>;

// Replaces the listener (an empty one stops the reports).
void listen(Listener listener);
bool listening();
void report(const Cut& cut);
// How many cuts were reported since the program started.
int count();

} // namespace ElisionReport
