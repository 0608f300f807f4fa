#pragma once
// A frame for page tests: as large as the real frame's client area at scale 100.

#include "pages/wizard_frame.h"

class TestFrame : public CWizardFrame {
public:
    TestFrame() { resize(774, 453); }
    void ShowWifiPage(bool) override {}
    void ForwardApplyResult(const ApplyOutcome&) override {}
    int GetDisplayScalePercent() const override { return 100; }
    void EnableNext(bool) override {}
};
