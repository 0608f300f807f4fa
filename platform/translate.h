#pragma once

class QWidget;

// Passes a dialog's texts through LookupText: its own title when it has one, then the text of
// every direct child in creation order, empty texts included (they stay empty). Edit fields
// are skipped: their text is the user's. A child's text is its writable "text" property
// (buttons, labels, the skinned controls) or else its "title" (group boxes).
// Each dialog calls it on itself first thing, before anything else sets its texts.
void TranslateWindowTexts(QWidget* dialog);
