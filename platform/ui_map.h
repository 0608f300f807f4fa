#pragma once

// A map of what the program shows, for scripts that drive the real program with real input (X
// test extension) and must know where to click. With ORVANE_UI_MAP=FILE in the environment,
// FILE is replaced (atomically) whenever the shown page changes, a message box opens or closes,
// or anything the map lists changes (checked every 100 ms); without it, the hooks do nothing.
// Call the hooks on the user-interface thread.
//
// The file: one record a line, fields separated by tabs; in texts a backslash, tab, newline and
// carriage return are written as \\ \t \n \r. Rectangles are in root-window (screen) pixels.
//
//   map        SEQ REASON                       first line; SEQ grows with every write
//   window     WINID X Y W H TITLE              the top-level window that holds the pages
//   page       INDEX CLASS                      the page shown now
//   control    OWNER ID CLASS KIND X Y W H ENABLED CHECKED FOCUS HIT TEXT
//   row        LIST ROW X Y W H SELECTED CELL...
//   box        WINID X Y W H CAPTION TEXT       an open message box
//   boxbutton  NAME X Y W H ENABLED             its buttons: OK, Cancel
//   end
//
// A control is every visible widget with a template identifier: OWNER is page or frame; KIND is
// button, check, radio, edit, password, combo, list, progress, static, bitmap or other; the
// rectangle is clipped by its ancestors; CHECKED is 1, 0 or - (not checkable); HIT is 1 when a
// click on the rectangle's centre reaches this control (nothing lies above it). TEXT is the
// control's text; a password field's text is never written. A list's rows follow it, each with
// the texts of its columns (at most 500 rows; a row scrolled out of view has an empty rectangle).

class QMessageBox;
class QWidget;

// The frame shows page `index` (`page`, a child of the frame); the map is written once the
// current event is handled, so a page hidden in the same step no longer counts.
void UiMapPageShown(QWidget* page, int index);

// `box` is about to run modally: the map is written as soon as it is on screen, and again when
// it has closed.
void UiMapWatchBox(QMessageBox* box);
