#pragma once

class QWidget;

// A refused submit shows where it was refused: the first field (in reading
// order) whose message shows is scrolled into the form's view with its
// message, and takes focus.
namespace ErrorSight {

// The first shown field message under `form`, in reading order (null: none).
QWidget* firstShownError(QWidget* form);
// Scrolls the field of the first shown message into view and focuses its control.
// Returns the field brought into sight (null: no message shows).
QWidget* reveal(QWidget* form);

} // namespace ErrorSight
