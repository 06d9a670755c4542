// The program's resources and the loading of its strings.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "dialog_harness.h"
#include "resource.h"
#include "strings.h"
#include "vantelix_version.h"

namespace {

// A classic dialog template starts with its style, extended style and item count.
#pragma pack(push, 2)
struct TemplateHead {
    DWORD style;
    DWORD extendedStyle;
    WORD itemCount;
    short x, y, cx, cy;
};
#pragma pack(pop)

BOOL CALLBACK FindDispersionLabel(HWND child, LPARAM found)
{
    char text[64] = "";
    GetWindowTextA(child, text, sizeof text);
    if (strncmp(text, "Dispersion", 10) == 0)
        *(std::string*)found = text;
    return TRUE;
}

}  // namespace

TEST(Resources, DialogTemplateIsTheClassicOne)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(IDD_MAIN), (LPCSTR)RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const TemplateHead* head = (const TemplateHead*)LockResource(LoadResource(NULL, found));
    ASSERT_NE(head, nullptr);
    EXPECT_NE(((const WORD*)head)[1], 0xFFFF) << "not an extended template";
    EXPECT_EQ(head->style, 0x10CF084Cu);
    EXPECT_EQ(head->itemCount, 16);
    EXPECT_EQ(head->cx, 420);
    EXPECT_EQ(head->cy, 174);
}

TEST(Resources, StringsLoadWholeAndMissingOnesAreNull)
{
    struct {
        UINT id;
        const char* start;
    } cases[] = {
        {IDS_DETAILS_FORMAT, "Element: %s\r\nSpectral Line: %s\r\nFormula: %s\r\n"},
        {IDS_HELP, VANTELIX_WINDOW_TITLE "\r\nBinding energies of XPS core levels, offline\r\n"
                   "Version " VANTELIX_VERSION_TEXT ", MIT License\r\n"},
        {IDS_OPEN_FAILED, "Can't open Vantelix database file!"},
    };
    for (const auto& c : cases) {
        char* text = LoadStringAlloc(c.id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text).rfind(c.start, 0), 0u) << text;
        FreeText(text);
    }
    char* help = LoadStringAlloc(IDS_HELP);
    std::string whole = help;
    FreeText(help);
    EXPECT_GT(whole.size(), 1500u);
    // "±" takes two bytes in UTF-8: a buffer of one byte per character would
    // lose the end of the text.
    EXPECT_NE(whole.find("Dispersion (\xC2\xB1)"), std::string::npos);
    EXPECT_EQ(whole.substr(whole.size() - 16), "online database.");
    EXPECT_EQ(LoadStringAlloc(9999), nullptr);
    FreeText(NULL);
}

TEST(Resources, PlusMinusShowsInTheUtf8CodePage)
{
    HWND dialog = StartDialog({{1, 1, "C", "1s", "C"}});
    ASSERT_NE(dialog, nullptr);
    std::string label;
    EnumChildWindows(dialog, FindDispersionLabel, (LPARAM)&label);
    EXPECT_EQ(label, "Dispersion (\xC2\xB1)");
    EXPECT_EQ(GetACP(), (UINT)CP_UTF8);
    char title[32] = "";
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, VANTELIX_WINDOW_TITLE);
    CloseDialog(dialog);
}

TEST(Resources, ManifestSelectsCommonControlsSix)
{
    HWND dialog = StartDialog({{1, 1, "C", "1s", "C"}});
    ASSERT_NE(dialog, nullptr);
    char path[MAX_PATH] = "";
    GetModuleFileNameA(GetModuleHandleA("comctl32.dll"), path, sizeof path);
    EXPECT_NE(std::string(path).find("common-controls_6595b64144ccf1df_6."), std::string::npos)
        << path;
    CloseDialog(dialog);
}

TEST(Resources, VersionRecordHoldsTheBuildVersion)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(VS_VERSION_INFO), (LPCSTR)RT_VERSION);
    ASSERT_NE(found, nullptr);
    const BYTE* data = (const BYTE*)LockResource(LoadResource(NULL, found));
    DWORD size = SizeofResource(NULL, found);
    const VS_FIXEDFILEINFO* info = NULL;
    for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        if (*(const DWORD*)(data + at) == 0xFEEF04BD) {
            info = (const VS_FIXEDFILEINFO*)(data + at);
            break;
        }
    }
    ASSERT_NE(info, nullptr);
    const DWORD high = (VANTELIX_VERSION_MAJOR << 16) | VANTELIX_VERSION_MINOR;
    const DWORD low = (VANTELIX_VERSION_PATCH << 16) | VANTELIX_VERSION_TWEAK;
    EXPECT_EQ(info->dwFileVersionMS, high);
    EXPECT_EQ(info->dwFileVersionLS, low);
    EXPECT_EQ(info->dwProductVersionMS, high);
    EXPECT_EQ(info->dwProductVersionLS, low);
}
