/*
 * Keeps the wizard's dialog layouts as constant tables: one DialogTemplate per dialog, each
 * pointing at its ControlTemplate array, and FindDialogTemplate to look one up by number. The
 * frame, 102, carries the Back, Next and Cancel buttons and the window styles, while every page
 * template is D::kChild. Control ids are unique within a table but repeat between tables (1014
 * appears in four), so an id means something only together with its template. All of it is
 * constexpr with static storage, so a pointer from FindDialogTemplate stays valid for the whole
 * run.
 */
#include "res/dialog_templates.h"

#include <array>

namespace {

using K = ControlKind;
namespace S = ControlStyle;
namespace D = DialogStyle;

// The combined styles below (kReadOnlyEdit, kInputEdit, kGroupText, kLabel) all include kVis. The
// only entry without it is 1051 on the settings page, whose style is 0.
constexpr uint32_t kVis = S::kVisible;

// 102: the wizard frame; its three buttons are moved and resized when the frame starts.
constexpr ControlTemplate kFrame[] = {
    {1000, K::PushButton, "Back", kVis, 95, 220, 60, 14},
    {1001, K::PushButton, "Next", kVis, 160, 220, 60, 14},
    {1002, K::PushButton, "Cancel", kVis, 225, 220, 60, 14},
};

// 129: the welcome page.
constexpr ControlTemplate kWelcome[] = {
    {1006, K::StaticText, "This wizard will guide you through Orvane. Click \"Next\" ", kVis, 69,
     177, 246, 16},
    {1014, K::GroupBox, "", kVis, 57, 25, 263, 136},
    {1007, K::StaticBitmap, "", kVis, 85, 49, 195, 72, 149},
    {1073, K::StaticText, "v2.23", kVis | S::kGroupStart, 336, 203, 19, 8},
};

// 130: the device list page.
constexpr ControlTemplate kDeviceList[] = {
    {1003, K::PushButton, "Refresh", kVis | S::kTransparent, 321, 8, 36, 14},
    {1014, K::StaticText, "Please select the device list, and then click Next to modify the device",
     kVis, 33, 188, 228, 10},
    {1004, K::ListView, "", kVis | S::kBorder, 8, 26, 358, 154},
    {1015, K::GroupBox, "", kVis, 3, 1, 366, 184},
    {1046, K::StaticText, "Network Card", kVis, 10, 11, 44, 8},
    {1045, K::ComboBox, "", kVis | S::kSorted | S::kVerticalScroll, 59, 9, 173, 69},
    {1005, K::PushButton, "Sort", kVis | S::kTransparent, 276, 8, 36, 14},
};

// 131: the network settings page.
constexpr uint32_t kReadOnlyEdit = kVis | S::kReadOnly;
// Fields the user types into add kAutoScroll, while the read-only fields above carry kReadOnly,
// which tab_order.h leaves out of the Tab chain. Fields 1042 here and 1116 on the batch page add
// kPassword to this. The map in platform/ui_map.cpp writes no text for a field whose echo mode is
// not Normal.
constexpr uint32_t kInputEdit = kVis | S::kAutoScroll;
// Entries are not in screen order: the DHCP check box near the top, at y 22, comes near the end.
// By their coordinates, the editable fields lie inside group box 1030 (y 2 to 107). The read-only
// fields 1002 and 1009 to 1013 lie inside 1031 (y 108 to 184). Each area has its own IP Address,
// SubMask, GateWay, Name and Port labels.
constexpr ControlTemplate kNetworkSettings[] = {
    {1025, K::StaticText, "Local IP", kVis, 23, 10, 27, 8},
    {1014, K::StaticText,
     "The software finds available network setting for the Ipcamera automatically. We suggest "
     "you just use it,you want to modify it manually",
     kVis, 119, 9, 155, 26},
    {1015, K::StaticText, "IP Address", kVis, 24, 41, 36, 8},
    {1016, K::StaticText, "SubMask", kVis, 24, 56, 36, 8},
    {1017, K::StaticText, "GateWay", kVis, 24, 71, 36, 8},
    {1005, K::IpAddress, "", kVis, 70, 39, 100, 13},
    {1006, K::IpAddress, "", kVis, 70, 54, 100, 13},
    {1007, K::IpAddress, "", kVis, 70, 69, 100, 13},
    {1018, K::StaticText, "IP Address", kVis, 24, 116, 36, 8},
    {1019, K::StaticText, "SubMask", kVis, 24, 131, 31, 8},
    {1020, K::StaticText, "GateWay", kVis, 24, 146, 31, 8},
    {1021, K::StaticText, "MAC Address", kVis, 24, 161, 44, 8},
    {1002, K::Edit, "", kReadOnlyEdit, 70, 114, 100, 12},
    {1022, K::StaticText, "Name", kVis, 211, 117, 33, 8},
    {1023, K::StaticText, "Port", kVis, 211, 133, 33, 8},
    {1009, K::Edit, "", kReadOnlyEdit, 70, 129, 100, 12},
    {1010, K::Edit, "", kReadOnlyEdit, 70, 144, 100, 12},
    {1011, K::Edit, "", kReadOnlyEdit, 70, 159, 100, 12},
    {1012, K::Edit, "", kReadOnlyEdit, 253, 115, 82, 12},
    {1013, K::Edit, "", kReadOnlyEdit, 253, 130, 82, 12},
    {1024, K::StaticText,
     "Click Next to confirm the selected device, click Back to reselect the device", kVis, 34, 199,
     264, 9},
    {1030, K::GroupBox, "", kVis, 16, 2, 335, 105},
    {1031, K::GroupBox, "", kVis, 16, 108, 336, 76},
    {1034, K::StaticText, "Static", kVis, 52, 10, 76, 8},
    {1041, K::Edit, "", kInputEdit, 254, 55, 82, 12},
    {1042, K::Edit, "", kInputEdit | S::kPassword, 254, 71, 82, 12},
    {1043, K::StaticText, "User", kVis, 205, 58, 33, 8},
    {1044, K::StaticText, "Password", kVis, 205, 74, 33, 8},
    {1048, K::StaticText, "Port", kVis, 24, 86, 36, 8},
    {1047, K::Edit, "", kInputEdit, 70, 84, 100, 13},
    {1050, K::StaticText, "Name", kVis, 206, 41, 31, 8},
    {1049, K::Edit, "", kInputEdit, 254, 39, 82, 12},
    {1051, K::PushButton, "", 0, 280, 87, 55, 13},
    {1052, K::CheckBox, "DHCP", kVis, 69, 22, 35, 10},
    {1053, K::PushButton, "", kVis, 280, 13, 55, 13},
    {1072, K::CheckBox, "DCHP", kVis | S::kDisabled, 213, 157, 32, 10},
};

// 135: the completion page.
constexpr uint32_t kGroupText = kVis | S::kGroupStart;
// Every text here uses kGroupText, which adds kGroupStart. 1010, "Static", is centred between the
// text ending at y 62 and the progress bar at y 83. If 1009 is built as a QProgressBar, its text
// property is read-only and it has no title, so TranslateWindowTexts leaves "Progress1" alone.
constexpr ControlTemplate kCompletion[] = {
    {1033, K::GroupBox, "", kVis, 50, 27, 272, 130},
    {1014, K::StaticText,
     "The equipment has been installed successfully ,you can now click on the following link to "
     "connect the remote ipcamera.",
     kGroupText, 91, 38, 193, 24},
    {1015, K::StaticText,
     "If you can not video through IE, select the IE's \"Tools\" menu  \"safe\" option, the "
     "security level is selected as a minimum.",
     kGroupText, 91, 104, 192, 28},
    {1010, K::StaticText, "Static", kGroupText | S::kAlignCentre, 134, 73, 84, 8},
    {1016, K::StaticText,
     "Press \"Finish\" button to exit the program, or press \"Back\" button to set another "
     "device.",
     kGroupText, 91, 174, 191, 18},
    {1009, K::ProgressBar, "Progress1", kVis | S::kBorder, 127, 83, 104, 12},
};

// 136: the batch page: new settings for several cameras in one pass.
constexpr ControlTemplate kBatch[] = {
    {1100, K::GroupBox, "", kVis, 8, 2, 355, 82},
    {1101, K::StaticText, "Start address", kVis, 16, 14, 50, 8},
    {1102, K::Edit, "", kInputEdit, 70, 12, 90, 12},
    {1103, K::StaticText, "Netmask", kVis, 16, 29, 50, 8},
    {1104, K::Edit, "", kInputEdit, 70, 27, 90, 12},
    {1105, K::StaticText, "Gateway", kVis, 16, 44, 50, 8},
    {1106, K::Edit, "", kInputEdit, 70, 42, 90, 12},
    {1107, K::StaticText, "Port", kVis, 16, 59, 50, 8},
    {1108, K::Edit, "", kInputEdit, 70, 57, 90, 12},
    {1109, K::StaticText, "Name", kVis, 180, 14, 50, 8},
    {1110, K::Edit, "", kInputEdit, 235, 12, 118, 12},
    {1111, K::StaticText, "First number", kVis, 180, 29, 50, 8},
    {1112, K::Edit, "", kInputEdit, 235, 27, 40, 12},
    {1113, K::StaticText, "User", kVis, 180, 44, 50, 8},
    {1114, K::Edit, "", kInputEdit, 235, 42, 118, 12},
    {1115, K::StaticText, "Password", kVis, 180, 59, 50, 8},
    {1116, K::Edit, "", kInputEdit | S::kPassword, 235, 57, 118, 12},
    {1117, K::StaticText,
     "An empty port or name keeps each camera's own; {n} in the name is the camera's number.", kVis,
     16, 72, 337, 8},
    {1118, K::ListView, "", kVis | S::kBorder, 8, 88, 355, 98},
    {1119, K::StaticText, "", kVis, 10, 190, 290, 18},
    {1120, K::PushButton, "Stop", kVis, 308, 190, 50, 14},
};

// 137: the batch completion page.
constexpr ControlTemplate kBatchCompletion[] = {
    {1130, K::GroupBox, "", kVis, 8, 2, 355, 190},
    {1131, K::StaticText, "", kVis, 16, 10, 335, 10},
    {1132, K::ListView, "", kVis | S::kBorder, 16, 24, 339, 128},
    {1133, K::PushButton, "Open web page", kVis, 16, 158, 70, 14},
    {1134, K::StaticText,
     "Back returns to the pass: Next runs it again and skips the cameras already at their "
     "settings. Finish ends the wizard.",
     kVis, 94, 157, 261, 26},
};

// 151: the WiFi settings page.
constexpr uint32_t kLabel = kVis | S::kAlignRight;
// kLabel adds kAlignRight to each caption ending in a colon. Apply, 1070, is the only
// kDefaultButton in any table. The SSID edit reuses id 1002, which is also the frame's Cancel.
// Choices come in two forms: DropDownList (1056, 1059) and sorted ComboBox (1057, 1058).
constexpr ControlTemplate kWifi[] = {
    {1070, K::PushButton, "Apply", kVis | S::kDefaultButton, 254, 198, 50, 14},
    {1069, K::PushButton, "Return", kVis, 310, 197, 50, 14},
    {1061, K::ListView, "", kVis | S::kBorder, 8, 11, 353, 124},
    {1054, K::PushButton, "Search Wifi", kVis, 194, 198, 50, 14},
    {1062, K::GroupBox, "", kVis, 8, 142, 353, 48},
    {1063, K::StaticText, "SSID:", kLabel, 22, 154, 27, 8},
    {1002, K::Edit, "", kVis | S::kBorder | S::kAutoScroll, 55, 152, 68, 12},
    {1064, K::StaticText, "Safe Type:", kLabel, 129, 154, 36, 8},
    {1055, K::Edit, "", kVis | S::kBorder | S::kPassword | S::kAutoScroll, 153, 172, 53, 12},
    {1056, K::DropDownList, "", kVis, 170, 152, 52, 53},
    {1065, K::StaticText, "Securty Mode:", kLabel, 229, 154, 48, 8},
    {1057, K::ComboBox, "", kVis | S::kSorted, 284, 152, 54, 57},
    {1066, K::StaticText, "Wifi Mode:", kLabel, 14, 174, 36, 8},
    {1058, K::ComboBox, "", kVis | S::kSorted, 55, 172, 53, 54},
    {1067, K::StaticText, "Password:", kLabel, 114, 173, 36, 8},
    {1068, K::StaticText, "OnOff:", kLabel, 210, 174, 23, 8},
    {1059, K::DropDownList, "", kVis, 239, 171, 51, 44},
    {1060, K::PushButton, "Wifi Check", kVis, 302, 171, 50, 14},
    {1071, K::StaticText, "", kVis, 10, 197, 151, 12},
};

// The array is not in id order, since 151 comes before 136 and 137. Each id appears once, so
// FindDialogTemplate finds the same entry in any order. Only the frame has a title and top-level
// styles. 130 and 151 add D::kBorder, and 135 is the one template naming "MS Shell Dlg" rather
// than "System".
constexpr std::array kTemplates = {
    DialogTemplate{102, 391, 242, "System", 8, "Installation Wizard",
                   D::kPopup | D::kCaption | D::kVisible | D::kAppWindow, kFrame},
    DialogTemplate{129, 371, 220, "System", 9, "", D::kChild, kWelcome},
    DialogTemplate{130, 371, 219, "System", 10, "", D::kChild | D::kBorder, kDeviceList},
    DialogTemplate{131, 371, 220, "System", 9, "", D::kChild, kNetworkSettings},
    DialogTemplate{135, 371, 220, "MS Shell Dlg", 9, "", D::kChild, kCompletion},
    DialogTemplate{151, 371, 219, "System", 10, "", D::kChild | D::kBorder, kWifi},
    DialogTemplate{136, 371, 220, "System", 9, "", D::kChild, kBatch},
    DialogTemplate{137, 371, 220, "System", 9, "", D::kChild, kBatchCompletion},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& dialog : kTemplates) {
        if (dialog.id == id) return &dialog;
    }
    // Any number not listed, such as 132, gives nullptr, which callers must check before use.
    return nullptr;
}
