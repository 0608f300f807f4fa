/*
 * Checks the dialog templates that FindDialogTemplate returns. A parameterised test takes one
 * expected shape per dialog id (size, font, point size and control count) and checks rules every
 * control must keep: unique ids, non-null text, a place inside the dialog, and an image id exactly
 * when it is a static bitmap. A second parameterised test looks up sample controls by dialog and
 * control id and compares every field with an expected row. Unknown ids must give null.
 */
#include "res/dialog_templates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Linear search that returns the first control with the id, or null. The shape test makes ids
// unique, so the first match is the only one.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& control : dialog.controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

struct TemplateShape {
    int id;
    int cx, cy;
    const char* font;
    int pointSize;
    size_t controlCount;
};

class DialogTemplateShape : public testing::TestWithParam<TemplateShape> {};

TEST_P(DialogTemplateShape, SizeFontAndControls) {
    const TemplateShape& want = GetParam();
    const DialogTemplate* dialog = FindDialogTemplate(want.id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id, want.id);
    EXPECT_EQ(dialog->cx, want.cx);
    EXPECT_EQ(dialog->cy, want.cy);
    EXPECT_STREQ(dialog->font, want.font);
    EXPECT_EQ(dialog->pointSize, want.pointSize);
    EXPECT_EQ(dialog->controls.size(), want.controlCount);

    // insert reports false in .second when the id is already in the set, which flags a duplicate.
    std::set<int> ids;
    for (const ControlTemplate& control : dialog->controls) {
        EXPECT_TRUE(ids.insert(control.id).second) << "duplicate id " << control.id;
        // ASSERT ends the test at the first control with null text.
        ASSERT_NE(control.text, nullptr) << control.id;
        // Every control lies inside its dialog: a mistyped position shows up here.
        EXPECT_GE(control.x, 0) << control.id;
        EXPECT_GE(control.y, 0) << control.id;
        // For example, the Cancel button of dialog 102 starts at x 225 and is 60 wide, so it ends
        // at 285, inside the width of 391.
        EXPECT_LE(control.x + control.cx, dialog->cx) << control.id;
        // A combo box's height is that of its open list, which may reach past the dialog.
        const bool dropsDown =
            control.kind == ControlKind::ComboBox || control.kind == ControlKind::DropDownList;
        // The height check is skipped only for the two drop-down kinds. Their width is still
        // checked.
        if (!dropsDown) {
            EXPECT_LE(control.y + control.cy, dialog->cy) << control.id;
        }
        // Both sides must agree: a bitmap must name an image, and any other control must have
        // imageId 0. Control 1007 of dialog 129 names 149.
        EXPECT_EQ(control.imageId != 0, control.kind == ControlKind::StaticBitmap) << control.id;
    }
}

// The name generator turns each parameter's id into the test name, so a failing dialog shows up
// as, say, AllTemplates/DialogTemplateShape.SizeFontAndControls/131.
INSTANTIATE_TEST_SUITE_P(AllTemplates, DialogTemplateShape,
                         testing::Values(TemplateShape{102, 391, 242, "System", 8, 3},
                                         TemplateShape{129, 371, 220, "System", 9, 4},
                                         TemplateShape{130, 371, 219, "System", 10, 7},
                                         TemplateShape{131, 371, 220, "System", 9, 36},
                                         TemplateShape{135, 371, 220, "MS Shell Dlg", 9, 6},
                                         TemplateShape{151, 371, 219, "System", 10, 19}),
                         [](const auto& info) { return std::to_string(info.param.id); });

// 150 lies between the known ids 135 and 151, and 128 lies just below 129.
TEST(DialogTemplates, UnknownIdHasNoTemplate) {
    EXPECT_EQ(FindDialogTemplate(0), nullptr);
    EXPECT_EQ(FindDialogTemplate(128), nullptr);
    EXPECT_EQ(FindDialogTemplate(150), nullptr);
}

// dialogId picks the template. The control is found by want.id and compared field by field.
struct ControlExpectation {
    int dialogId;
    ControlTemplate want;
};

class DialogTemplateControl : public testing::TestWithParam<ControlExpectation> {};

TEST_P(DialogTemplateControl, MatchesItsRow) {
    const ControlExpectation& expectation = GetParam();
    const ControlTemplate& want = expectation.want;
    const DialogTemplate* dialog = FindDialogTemplate(expectation.dialogId);
    ASSERT_NE(dialog, nullptr);
    // The row's control id must exist in that dialog, or the test stops here.
    const ControlTemplate* control = FindControl(*dialog, want.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, want.kind);
    EXPECT_STREQ(control->text, want.text);
    EXPECT_EQ(control->style, want.style);
    EXPECT_EQ(control->x, want.x);
    EXPECT_EQ(control->y, want.y);
    EXPECT_EQ(control->cx, want.cx);
    EXPECT_EQ(control->cy, want.cy);
    EXPECT_EQ(control->imageId, want.imageId);
}

using K = ControlKind;
namespace S = ControlStyle;
// Most rows are visible. Other style flags are ORed onto kVis, and control 1051 of dialog 131 has
// style 0.
constexpr uint32_t kVis = S::kVisible;

// The text is compared byte for byte with EXPECT_STREQ, spacing included. Rows with eight values
// leave imageId to its default, and the shape test needs it to be zero for any control that is not
// a bitmap.
INSTANTIATE_TEST_SUITE_P(
    SampleRows, DialogTemplateControl,
    testing::Values(
        ControlExpectation{102, {1002, K::PushButton, "Cancel", kVis, 225, 220, 60, 14}},
        ControlExpectation{
            129,
            {1006, K::StaticText, "This wizard will guide you through Orvane. Click \"Next\" ",
             kVis, 69, 177, 246, 16}},
        ControlExpectation{129, {1007, K::StaticBitmap, "", kVis, 85, 49, 195, 72, 149}},
        ControlExpectation{129,
                           {1073, K::StaticText, "v2.23", kVis | S::kGroupStart, 336, 203, 19, 8}},
        ControlExpectation{
            130, {1003, K::PushButton, "Refresh", kVis | S::kTransparent, 321, 8, 36, 14}},
        ControlExpectation{130, {1004, K::ListView, "", kVis | S::kBorder, 8, 26, 358, 154}},
        ControlExpectation{
            130, {1045, K::ComboBox, "", kVis | S::kSorted | S::kVerticalScroll, 59, 9, 173, 69}},
        ControlExpectation{131, {1005, K::IpAddress, "", kVis, 70, 39, 100, 13}},
        ControlExpectation{131, {1013, K::Edit, "", kVis | S::kReadOnly, 253, 130, 82, 12}},
        ControlExpectation{
            131, {1042, K::Edit, "", kVis | S::kAutoScroll | S::kPassword, 254, 71, 82, 12}},
        ControlExpectation{131, {1051, K::PushButton, "", 0, 280, 87, 55, 13}},
        ControlExpectation{131, {1072, K::CheckBox, "DCHP", kVis | S::kDisabled, 213, 157, 32, 10}},
        ControlExpectation{135,
                           {1015, K::StaticText,
                            "If you can not video through IE, select the IE's \"Tools\" menu  "
                            "\"safe\" option, the security level is selected as a minimum.",
                            kVis | S::kGroupStart, 91, 104, 192, 28}},
        ControlExpectation{135,
                           {1010, K::StaticText, "Static", kVis | S::kGroupStart | S::kAlignCentre,
                            134, 73, 84, 8}},
        ControlExpectation{
            135, {1009, K::ProgressBar, "Progress1", kVis | S::kBorder, 127, 83, 104, 12}},
        ControlExpectation{
            151, {1070, K::PushButton, "Apply", kVis | S::kDefaultButton, 254, 198, 50, 14}},
        ControlExpectation{
            151, {1065, K::StaticText, "Securty Mode:", kVis | S::kAlignRight, 229, 154, 48, 8}},
        ControlExpectation{151, {1056, K::DropDownList, "", kVis, 170, 152, 52, 53}},
        ControlExpectation{151, {1057, K::ComboBox, "", kVis | S::kSorted, 284, 152, 54, 57}},
        ControlExpectation{151,
                           {1055, K::Edit, "", kVis | S::kBorder | S::kPassword | S::kAutoScroll,
                            153, 172, 53, 12}}));

}  // namespace
