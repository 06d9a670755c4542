#include "strings.h"

// Length in UTF-16 units of string id within its string-table block, or -1.
static int FindStringLength(UINT id)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(id / 16 + 1), (LPCSTR)RT_STRING);
    HGLOBAL loaded = found != NULL ? LoadResource(NULL, found) : NULL;
    const WORD* entry = loaded != NULL ? (const WORD*)LockResource(loaded) : NULL;
    if (entry == NULL)
        return -1;
    DWORD blockWords = SizeofResource(NULL, found) / sizeof(WORD);
    DWORD at = 0;
    // Each entry is a length word followed by that many UTF-16 units.
    for (UINT skip = id % 16; skip > 0; skip--) {
        if (at >= blockWords)
            return -1;
        at += 1 + entry[at];
    }
    return at < blockWords ? (int)entry[at] : -1;
}

char* LoadStringAlloc(UINT id)
{
    int length = FindStringLength(id);
    if (length < 0)
        return NULL;
    char* text = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, (SIZE_T)length + 1);
    if (text != NULL && length > 0)
        LoadStringA(NULL, id, text, length + 1);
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
