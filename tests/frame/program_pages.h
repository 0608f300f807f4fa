/*
 * Builds frame services whose page factory returns the program's real page dialogs, each bound to
 * fakes kept as fields of this struct. The factory captures this, so a ProgramPages must outlive
 * every frame made from its Services(). The constructor seeds one adapter and the settings
 * suggestion before any page reads them.
 */
#pragma once
// The program's own pages for frame tests, over fakes that send nothing: a fake search library
// and adapters (10.77.0.10/16), settings services that suggest 10.77.0.11/16, WiFi services.

#include "app/OrvaneDlg.h"
#include "base/text_field.h"
#include "configure/DlgModifyIP.h"
#include "configure/DlgWIFISettings.h"
#include "discovery/DlgSearchIP.h"
#include "pages/CompleteInstall.h"
#include "pages/DlgShowInfo.h"
#include "tests/configure/fake_settings_services.h"
#include "tests/configure/fake_wifi_services.h"
#include "tests/devicelist/fake_search_library.h"
#include "tests/devicelist/page_fixture.h"

struct ProgramPages {
    FakeSearchLibrary library;
    FakeAdapters adapters;
    FakeSettingsServices settings;
    FakeWifiServices wifi;

    ProgramPages() {
        adapters.adapters = {{"eth0", {{"10.77.0.10", "255.255.0.0"}}, {}}};
        CopyToField(settings.suggestion.ip, "10.77.0.11");
        CopyToField(settings.suggestion.mask, "255.255.0.0");
    }

    // Frame services with these pages; channels are closed into nothing.
    FrameServices Services() {
        FrameServices services;
        services.pages = [this](int index, QWidget* parent) -> QDialog* {
            switch (index) {
                case kWelcomePage:
                    return new CDlgShowInfo(parent, [] {});
                case kDeviceListPage:
                    return new CDlgSearchIP(parent, library, adapters);
                case kSettingsPage:
                    return new CDlgMofifyIP(parent, settings.Services());
                case kCompletionPage:
                    // The completion page gets a callback that returns true for whatever string
                    // and number it is passed.
                    return new CCompleteInstall(parent,
                                                [](const std::string&, uint16_t) { return true; });
                // Any index not named above falls here, so every other page the frame asks for
                // becomes the WiFi settings page.
                default:
                    return new DlgWIFISettings(parent, wifi.Services());
            }
        };
        services.closeChannel = [](VeskorHandle) {};
        return services;
    }
};
