// The program's resources and the loading of its strings.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "resource.h"
#include "strings.h"
#include "vantelix_version.h"

namespace
{

// A classic dialog template starts with its style, extended style and item count.
#pragma pack(push, 2)
struct TemplateHead {
    DWORD style;
    DWORD extendedStyle;
    WORD itemCount;
    short x, y, cx, cy;
};
#pragma pack(pop)

// An icon group's directory in a resource (GRPICONDIR and its entries).
#pragma pack(push, 2)
struct IconGroupHead {
    WORD reserved, type, count;
};
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// The built program itself, loaded only to read its resources.
HMODULE LoadProgramResources()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string folder = path;
    folder = folder.substr(0, folder.find_last_of("\\/") + 1);
    return LoadLibraryExA((folder + "Vantelix.exe").c_str(), NULL,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

const BYTE* LockProgramResource(HMODULE program, LPCSTR name, LPCSTR type, DWORD* size)
{
    HRSRC found = FindResourceA(program, name, type);
    *size = found != NULL ? SizeofResource(program, found) : 0;
    return found != NULL ? (const BYTE*)LockResource(LoadResource(program, found)) : NULL;
}

// The alpha of one pixel of a 32-bit icon bitmap, or -1 outside its data.
int PixelAlpha(const BYTE* image, DWORD size, int x, int y)
{
    const BITMAPINFOHEADER* info = (const BITMAPINFOHEADER*)image;
    DWORD at = info->biSize + ((DWORD)y * (DWORD)info->biWidth + (DWORD)x) * 4 + 3;
    return at < size ? image[at] : -1;
}

BOOL CALLBACK FindDispersionLabel(HWND child, LPARAM found)
{
    char text[64] = "";
    GetWindowTextA(child, text, sizeof text);
    if (strncmp(text, "Dispersion", 10) == 0)
        *(std::string*)found = text;
    return TRUE;
}

} // namespace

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

// Windows asks for 16 to 64 pixels between 100 % and 400 % display scale, and
// for 256 in Explorer's largest views.
TEST(Resources, IconHoldsEverySizeInTrueColourWithAlpha)
{
    HMODULE program = LoadProgramResources();
    ASSERT_NE(program, nullptr);
    DWORD size = 0;
    const BYTE* group =
        LockProgramResource(program, MAKEINTRESOURCEA(IDI_MAIN), (LPCSTR)RT_GROUP_ICON, &size);
    ASSERT_NE(group, nullptr);
    const IconGroupHead* head = (const IconGroupHead*)group;
    ASSERT_GE(size, sizeof *head + head->count * sizeof(IconGroupEntry));
    const IconGroupEntry* entries = (const IconGroupEntry*)(head + 1);
    std::set<int> sizes;
    for (int i = 0; i < head->count; i++) {
        const IconGroupEntry& entry = entries[i];
        int width = entry.width == 0 ? 256 : entry.width;
        SCOPED_TRACE(width);
        sizes.insert(width);
        EXPECT_EQ(entry.height, entry.width);
        EXPECT_EQ(entry.bitCount, 32);
        DWORD bytes = 0;
        const BYTE* image =
            LockProgramResource(program, MAKEINTRESOURCEA(entry.id), (LPCSTR)RT_ICON, &bytes);
        ASSERT_TRUE(image != NULL && bytes >= 40);
        if (width == 256) {
            // A PNG whose header says 8-bit RGBA (colour type 6).
            EXPECT_EQ(std::string((const char*)image, 8), "\x89PNG\r\n\x1a\n");
            EXPECT_EQ(image[24], 8);
            EXPECT_EQ(image[25], 6);
        } else {
            const BITMAPINFOHEADER* info = (const BITMAPINFOHEADER*)image;
            EXPECT_EQ(info->biWidth, width);
            EXPECT_EQ(info->biBitCount, 32);
            // A real alpha channel: the rounded corners see through, the
            // middle of the tile does not.
            int last = width - 1;
            for (POINT corner : {POINT{0, 0}, POINT{last, 0}, POINT{0, last}, POINT{last, last}}) {
                int alpha = PixelAlpha(image, bytes, corner.x, corner.y);
                EXPECT_TRUE(alpha >= 0 && alpha < 128) << alpha;
            }
            EXPECT_EQ(PixelAlpha(image, bytes, width / 2, width / 2), 255);
        }
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
    // The system's own choice for each size is the image drawn for it.
    for (int wanted : sizes) {
        SCOPED_TRACE(wanted);
        int id = LookupIconIdFromDirectoryEx((PBYTE)group, TRUE, wanted, wanted, LR_DEFAULTCOLOR);
        for (int i = 0; i < head->count; i++) {
            if (entries[i].id == id) {
                EXPECT_EQ(entries[i].width == 0 ? 256 : entries[i].width, wanted);
            }
        }
    }
    FreeLibrary(program);
}

// Per-monitor awareness, version 2 with version 1 after it for Windows 10
// 1607, and the older form for Windows 8.1, as the loader reads them.
TEST(Resources, ManifestAsksForPerMonitorDpiAwareness)
{
    struct {
        const wchar_t* schema;
        const wchar_t* name;
        const wchar_t* value;
    } settings[] = {
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
         L"PerMonitorV2, PerMonitor"},
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
    };
    for (const auto& setting : settings) {
        wchar_t value[64] = L"";
        SIZE_T written = 0;
        EXPECT_TRUE(
            QueryActCtxSettingsW(0, NULL, setting.schema, setting.name, value, 64, &written));
        EXPECT_STREQ(value, setting.value);
    }
}
