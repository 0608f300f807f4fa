#pragma once
// The welcome page: a picture, a line that introduces the wizard and the version label. Its
// creation starts the suggestion of network settings that the settings page offers later.

#include <functional>

#include "pages/wizard_page.h"

class CDlgShowInfo : public CWizardPage {
    Q_OBJECT

public:
    // Starts the address suggestion from the PC's own address.
    using SuggestionStarter = std::function<void()>;

    // `startSuggestion` runs once, here: showing the page again does not start it again.
    CDlgShowInfo(QWidget* parent, const SuggestionStarter& startSuggestion);
};
