#include "strings.h"

// String id's entry within its string-table block: its UTF-16 units and their
// count. False when the block or the entry is missing.
static BOOL FindStringEntry(UINT id, const WCHAR** units, int* length)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(id / 16 + 1), (LPCSTR)RT_STRING);
    HGLOBAL loaded = found != NULL ? LoadResource(NULL, found) : NULL;
    const WORD* entry = loaded != NULL ? (const WORD*)LockResource(loaded) : NULL;
    if (entry == NULL)
        return FALSE;
    DWORD blockWords = SizeofResource(NULL, found) / sizeof(WORD);
    DWORD at = 0;
    // Each entry is a length word followed by that many UTF-16 units.
    for (UINT skip = id % 16; skip > 0; skip--) {
        if (at >= blockWords)
            return FALSE;
        at += 1 + entry[at];
    }
    if (at >= blockWords || entry[at] > blockWords - at - 1)
        return FALSE;
    *units = (const WCHAR*)(entry + at + 1);
    *length = entry[at];
    return TRUE;
}

char* LoadStringAlloc(UINT id)
{
    const WCHAR* units = NULL;
    int length = 0;
    if (!FindStringEntry(id, &units, &length))
        return NULL;
    // In a multi-byte code page (UTF-8 above all) a unit may need up to three
    // bytes: measure the conversion rather than assume one byte per unit.
    int bytes = length > 0 ? WideCharToMultiByte(CP_ACP, 0, units, length, NULL, 0, NULL, NULL) : 0;
    if (length > 0 && bytes <= 0)
        return NULL;
    char* text = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, (SIZE_T)bytes + 1);
    if (text != NULL && bytes > 0)
        LoadStringA(NULL, id, text, bytes + 1);
    return text;
}
char* GetWindowTextAlloc(HWND window)
{
    int length = GetWindowTextLengthA(window);
    char* text = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, (SIZE_T)length + 1);
    if (text == NULL)
        return NULL;
    GetWindowTextA(window, text, length + 1);
    text[length] = '\0';
    return text;
}

void FreeText(char* text)
{
    if (text != NULL)
        LocalFree(text);
}

int ShowMessage(HWND window, const char* idOrText, UINT type)
{
    char* loaded = NULL;
    const char* text = idOrText;
    if (IS_INTRESOURCE(idOrText)) {
        loaded = LoadStringAlloc((UINT)(ULONG_PTR)idOrText);
        text = loaded != NULL ? loaded : "";
    }
    char* caption = GetWindowTextAlloc(window);
    int choice = MessageBoxA(window, text, caption, type);
    FreeText(caption);
    FreeText(loaded);
    return choice;
}
